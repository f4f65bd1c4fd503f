# What Vantrel.dll needs beside it on Windows: the Qt DLLs (named with the Vantrel infix, so a host's
# own Qt is never taken for ours), the platform and style plugins, and the compiler's runtime DLLs
# (cmake/WindowsBeside.cmake). Windows finds them there because Vantrel.dll loads VantrelCore.dll
# with only its own folder (and the system's) searched; Qt finds its plugins there because the
# library tells it to.
foreach(m IN LISTS VANTREL_QT_MODULES)
  install(FILES $<TARGET_FILE:Qt6::${m}> DESTINATION .)
endforeach()
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
if(TARGET Qt6::QWindowsVistaStylePlugin)
  install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
endif()
install(FILES ${VANTREL_RUNTIME_DLLS} DESTINATION .)

# --strip strips what the project builds; the DLLs copied in carry symbols and debug information of
# their own, which nothing needs at run time.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB_RECURSE copied \"\${CMAKE_INSTALL_PREFIX}/*.dll\")
    foreach(f IN LISTS copied)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-all \"\${f}\" RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR \"cannot strip \${f}\")
      endif()
    endforeach()
  endif()")
