# Lays out the demo's files (the DLLs, their stand-in devices and modules,
# the sample files) in `folder`, which is emptied first; `what` names the
# folder in the error.
function(lay_out_demo folder what)
  file(REMOVE_RECURSE "${folder}")
  execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_FOLDER}" --component demo --prefix "${folder}"
    OUTPUT_QUIET RESULT_VARIABLE installed)
  if(NOT installed EQUAL 0)
    message(FATAL_ERROR "the ${what} could not be laid out")
  endif()
endfunction()
