# A Google Benchmark program, built only in the optimised "bench" preset and
# run by ./run bench. A benchmark that compares with an outside peer (openssl,
# zip, pdftoppm) measures both in the same run and reports the ratio.
#
#   add_benchmark(package_bench SOURCES package_bench.cpp LIBS card_common)

function(add_benchmark name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LIBS")
  if(NOT VAT_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  project_target(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
