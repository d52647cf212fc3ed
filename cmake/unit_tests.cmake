# One GoogleTest executable a call, registered with CTest under the preset's
# name. In the Windows presets CTest runs it through tools/wine-run.
#
#   add_unit_test(card_common_tests SOURCES a_test.cpp LIBS card_common
#                 [WINDOWS_ONLY] [NATIVE_ONLY] [SERIAL] [TIMEOUT seconds] [DATA dir])
#
# Tests find their files through tests/support/test_data.h; DATA names the
# folder (default tests/data).

function(add_unit_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "WINDOWS_ONLY;NATIVE_ONLY;SERIAL" "TIMEOUT;DATA" "SOURCES;LIBS;LABELS")
  if((ARG_WINDOWS_ONLY AND NOT WIN32) OR (ARG_NATIVE_ONLY AND WIN32))
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(NOT ARG_DATA)
    set(ARG_DATA ${CMAKE_SOURCE_DIR}/tests/data)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  project_target(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} test_support GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  add_test(NAME ${VAT_TARGET_NAME}.${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${VAT_TARGET_NAME}.${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${VAT_TARGET_NAME};${ARG_LABELS}"
    ENVIRONMENT "VAT_TEST_DATA=${ARG_DATA};VAT_TEST_BIN=${CMAKE_BINARY_DIR}/bin")
  if(ARG_SERIAL)
    # SERIAL tests share state of the Wine prefix (helper processes ended
    # by name, files in C:\): never two at once, but beside all the others.
    set_tests_properties(${VAT_TARGET_NAME}.${name} PROPERTIES RESOURCE_LOCK wine_prefix_state)
  endif()
endfunction()
