# Compiler settings shared by every target of the project. Each target that is
# our own code calls project_target() so that warnings are errors there, while
# third-party code built in the same tree keeps its own flags.

if(WIN32)
  # 32-bit code must use SSE for floating point: x87's extended precision moves
  # rounding ties, and results must not depend on the compiler's spilling.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    add_compile_options(-msse2 -mfpmath=sse -mstackrealign)
  endif()
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE _WIN32_WINNT=0x0601)
  add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--nxcompat -Wl,--dynamicbase)
endif()

option(VAT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VAT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

option(VAT_FUZZ "Build the libFuzzer targets (clang)" OFF)
if(VAT_FUZZ)
  # Every library is instrumented, so that the fuzzers see coverage inside it.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(project_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12's -Wrestrict reports false positives in inlined std::string code
    # at -O3; it stays a warning there.
    target_compile_options(${target} PRIVATE -Wno-error=restrict)
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

option(VAT_BENCH "Build the benchmarks (the bench preset)" OFF)
