# Lays out the host folder (the DLLs, their stand-in devices and modules, the
# sample files, the host itself) and runs the host there.
file(REMOVE_RECURSE "${HOST_FOLDER}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_FOLDER}" --component demo --prefix "${HOST_FOLDER}"
  OUTPUT_QUIET RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "the host folder could not be laid out")
endif()
file(COPY "${HOST}" DESTINATION "${HOST_FOLDER}")
get_filename_component(program "${HOST}" NAME)
execute_process(COMMAND ${EMULATOR} "${HOST_FOLDER}/${program}" ${ROUNDS}
  WORKING_DIRECTORY "${HOST_FOLDER}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the host failed: ${result}")
endif()
