# Declares one shipped DLL: undecorated stdcall exports with fixed ordinals
# from its .def file, a version resource, no MinGW runtime DLLs, and a test
# that reads the built file and checks what it exports and imports.
#
#   add_product_dll(Cardmoss DEF card_client/Cardmoss.def
#                   DESCRIPTION "Tax-control card client"
#                   SOURCES exports.cpp LIBS card_client
#                   IMPORTS winscard.dll SCR400.dll)
#
# IMPORTS names the DLLs beyond the Windows system set that it may import;
# TEST_ONLY makes a DLL that tests load but that is not shipped.

set(VAT_SYSTEM_DLLS
  kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll ole32.dll oleaut32.dll
  comctl32.dll comdlg32.dll winspool.drv setupapi.dll bcrypt.dll ws2_32.dll
  msvcrt.dll shlwapi.dll version.dll gdiplus.dll crypt32.dll ntdll.dll
  CACHE INTERNAL "Windows DLLs that the shipped libraries may import")

function(add_product_dll name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "TEST_ONLY" "DEF;DESCRIPTION" "SOURCES;LIBS;IMPORTS")
  if(NOT WIN32)
    return()
  endif()
  get_filename_component(def "${ARG_DEF}" ABSOLUTE)
  set(VAT_DLL_NAME ${name})
  set(VAT_DLL_DESCRIPTION "${ARG_DESCRIPTION}")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc @ONLY)
  add_library(${name} SHARED ${ARG_SOURCES} ${def} ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc)
  project_target(${name})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  target_link_options(${name} PRIVATE -Wl,--kill-at -Wl,--enable-stdcall-fixup)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(NOT ARG_TEST_ONLY)
    set_property(GLOBAL APPEND PROPERTY VAT_PRODUCT_DLLS ${name})
    install(TARGETS ${name} RUNTIME DESTINATION . COMPONENT dist)
    install(TARGETS ${name} RUNTIME DESTINATION . COMPONENT demo)
  endif()

  find_program(VAT_OBJDUMP NAMES ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-objdump objdump REQUIRED)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(format pei-i386)
  else()
    set(format pei-x86-64)
  endif()
  add_test(NAME dll.${name}.exports
    COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/check_dll.py
      --objdump ${VAT_OBJDUMP} --format ${format} --def ${def} --dll $<TARGET_FILE:${name}>
      --allow ${VAT_SYSTEM_DLLS} ${ARG_IMPORTS})
  set_tests_properties(dll.${name}.exports PROPERTIES TIMEOUT 60 LABELS "dll")
endfunction()
