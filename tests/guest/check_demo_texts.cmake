# Runs the card and disk demos from a folder laid out from the demo's files
# and checks that the libraries' GBK texts reach their output as UTF-8.
include("${CMAKE_CURRENT_LIST_DIR}/lay_out_demo.cmake")
lay_out_demo("${DEMO_FOLDER}" "demo folder")
# Each demo asks for a value that is not there, which the library answers
# with this text.
set(no_content "未取到相应的内容")
foreach(demo cardmoss_demo drivemoss_demo)
  execute_process(COMMAND ${EMULATOR} "${DEMO_FOLDER}/${demo}.exe"
    WORKING_DIRECTORY "${DEMO_FOLDER}" OUTPUT_VARIABLE output RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${demo} failed (${result}):\n${output}")
  endif()
  string(FIND "${output}" "${no_content}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${demo} does not show \"${no_content}\" as UTF-8:\n${output}")
  endif()
endforeach()
