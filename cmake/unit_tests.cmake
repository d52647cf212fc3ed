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
  if(WIN32)
    # Decided once the folder has named all of the test's dependencies (a
    # deferred call reads its arguments when it runs, hence the name is
    # written into it now).
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _vat_serialise_if_own_server [[${name}]])")
  endif()
endfunction()

# Wine 8's server crashes when a program asks for the system-wide handle
# list while another program of the prefix is still starting, and takes
# every program of the prefix down with it. The crypto library asks for
# that list whenever it gathers entropy. So the Windows programs that
# contain or load it run on a server of their own, one at a time
# (tools/wine-run), named in a list beside the build.

# Whether a target's link libraries or build dependencies reach vat_gcrypt.
function(vat_reaches_crypto_library target result)
  set(pending ${target})
  set(seen "")
  set(found FALSE)
  while(pending AND NOT found)
    list(POP_FRONT pending item)
    if(item MATCHES "^\\$<LINK_ONLY:(.+)>$")
      set(item ${CMAKE_MATCH_1})
    endif()
    if(NOT TARGET "${item}" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    if(item STREQUAL "vat_gcrypt")
      set(found TRUE)
      break()
    endif()
    foreach(property INTERFACE_LINK_LIBRARIES LINK_LIBRARIES MANUALLY_ADDED_DEPENDENCIES)
      get_target_property(type ${item} TYPE)
      if(property STREQUAL "LINK_LIBRARIES" AND type STREQUAL "INTERFACE_LIBRARY")
        continue()
      endif()
      get_target_property(more ${item} ${property})
      if(more)
        list(APPEND pending ${more})
      endif()
    endforeach()
  endwhile()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

# CTest keeps such tests apart from each other, so that none waits for the
# server in its time slot.
function(_vat_serialise_if_own_server name)
  vat_reaches_crypto_library(${name} own)
  get_test_property(${VAT_TARGET_NAME}.${name} RESOURCE_LOCK locks)
  if(own AND NOT "wine_prefix_state" IN_LIST locks)
    set_property(TEST ${VAT_TARGET_NAME}.${name} APPEND PROPERTY RESOURCE_LOCK wine_prefix_state)
  endif()
endfunction()

# The list itself, written once every folder has defined its targets: the
# file names of all programs, tests or not, that reach the library.
function(_vat_collect_targets directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    _vat_collect_targets(${subdirectory} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(_vat_write_own_server_list)
  _vat_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(lines "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      vat_reaches_crypto_library(${target} own)
      if(own)
        string(APPEND lines "$<TARGET_FILE_NAME:${target}>\n")
      endif()
    endif()
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/wine-own-server.txt CONTENT "${lines}")
endfunction()

if(WIN32)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _vat_write_own_server_list)
endif()
