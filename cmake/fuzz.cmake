# A libFuzzer target over one entry point, LLVMFuzzerTestOneInput.
#
#   add_fuzz_target(package_fuzz SOURCES tests/fuzz/package_fuzz.cpp LIBS card_common
#                   SEEDS tests/fuzz/seeds/package [MAX_LEN 65536])
#
# MAX_LEN is the largest input the fuzzer makes (default 4096): as large as
# the format needs for its costly cases, 64 KB or more for PDFs and fonts.
#
# In the fuzz preset it is a real fuzzer (./run fuzz runs it). In the native
# preset it is a test that replays every file of its seed folder, which holds
# the starting inputs and a small regression case for each fault ever found.

function(add_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SEEDS;MAX_LEN" "SOURCES;LIBS")
  if(NOT ARG_MAX_LEN)
    set(ARG_MAX_LEN 4096)
  endif()
  if(WIN32)
    return()
  endif()
  get_filename_component(seeds "${ARG_SEEDS}" ABSOLUTE)
  if(VAT_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    set_property(GLOBAL APPEND PROPERTY VAT_FUZZ_TARGETS "${name}=${seeds}=${ARG_MAX_LEN}")
  else()
    add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    add_test(NAME native.${name}.replay COMMAND ${name} ${seeds})
    set_tests_properties(native.${name}.replay PROPERTIES TIMEOUT 300 LABELS "native;fuzz")
  endif()
  project_target(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# ./run fuzz reads the list of targets and their seed folders from here.
function(write_fuzz_target_list)
  get_property(targets GLOBAL PROPERTY VAT_FUZZ_TARGETS)
  string(REPLACE ";" "\n" lines "${targets}")
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${lines}\n")
endfunction()
