# Installs the component "dist" into a scratch folder, as ./run build lays out
# build/dist/, and checks that every shipped file is there.
#   cmake -DBUILD=<build folder> -DPREFIX=<scratch> -DEXPECTED=<a;b;...> -P check_dist.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --component dist --prefix ${PREFIX}
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "installing the component dist failed")
endif()
set(missing "")
foreach(file ${EXPECTED})
  if(NOT EXISTS ${PREFIX}/${file})
    list(APPEND missing ${file})
  else()
    file(SIZE ${PREFIX}/${file} size)
    if(size EQUAL 0)
      list(APPEND missing "${file} (empty)")
    endif()
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "build/dist lacks: ${missing}")
endif()
