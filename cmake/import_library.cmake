# An import library made by dlltool from our own .def declaration of a
# system or vendor DLL's calls, for what MinGW's import libraries lack:
#
#   add_import_library(scr400 ${CMAKE_CURRENT_SOURCE_DIR}/scr400.def)
#
# makes the imported target scr400. The .def file carries the 32-bit stdcall
# decoration (Name@N); for 64-bit builds it is dropped.
function(add_import_library name def)
  find_program(VAT_DLLTOOL NAMES ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-dlltool dlltool REQUIRED)
  set(import ${CMAKE_CURRENT_BINARY_DIR}/lib${name}.a)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    file(READ ${def} text)
    string(REGEX REPLACE "@[0-9]+" "" text "${text}")
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${name}_64.def)
    file(WRITE ${def} "${text}")
  endif()
  add_custom_command(OUTPUT ${import}
    COMMAND ${VAT_DLLTOOL} -d ${def} -l ${import} -k
    DEPENDS ${def} VERBATIM)
  add_custom_target(${name}_import DEPENDS ${import})
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${import})
  add_dependencies(${name} ${name}_import)
endfunction()
