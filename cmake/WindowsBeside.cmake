# What VantrelCore.dll imports beside it on Windows, besides Windows' own DLLs: the Qt DLLs (named
# with the Vantrel infix) and the compiler's runtime DLLs. Sets VANTREL_QT_MODULES (Qt6::<module>
# targets) and VANTREL_RUNTIME_DLLS (the compiler's files, full paths). The site folder carries them
# (packaging/WindowsRuntime.cmake); the build folder has copies beside the library, so that it is
# loaded there as in a site folder, from its own folder only.
set(VANTREL_QT_MODULES Core Gui Widgets Sql PrintSupport)
set(names libstdc++-6.dll libwinpthread-1.dll)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  list(APPEND names libgcc_s_seh-1.dll)
else()
  list(APPEND names libgcc_s_dw2-1.dll)
endif()
set(VANTREL_RUNTIME_DLLS "")
foreach(dll IN LISTS names)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know ${dll}")
  endif()
  list(APPEND VANTREL_RUNTIME_DLLS ${path})
endforeach()
