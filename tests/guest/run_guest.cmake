# Lays out the host folder (the DLLs, their stand-in devices and modules, the
# sample files, the host itself) and runs the host there.
include("${CMAKE_CURRENT_LIST_DIR}/lay_out_demo.cmake")
lay_out_demo("${HOST_FOLDER}" "host folder")
file(COPY "${HOST}" DESTINATION "${HOST_FOLDER}")
get_filename_component(program "${HOST}" NAME)
execute_process(COMMAND ${EMULATOR} "${HOST_FOLDER}/${program}" ${ROUNDS}
  WORKING_DIRECTORY "${HOST_FOLDER}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the host failed: ${result}")
endif()
