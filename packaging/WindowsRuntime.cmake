# What Vantrel.dll needs beside it on Windows: the Qt DLLs (named with the Vantrel infix, so a host's
# own Qt is never taken for ours), the platform and style plugins, and the compiler's runtime DLLs.
# Windows finds them there because Vantrel.dll loads VantrelCore.dll with its own folder searched
# first; Qt finds its plugins there because the library tells it to.
set(qt_modules Core Gui Widgets Sql)
if(TARGET Qt6::PrintSupport)
  list(APPEND qt_modules PrintSupport)
endif()
foreach(m IN LISTS qt_modules)
  install(FILES $<TARGET_FILE:Qt6::${m}> DESTINATION .)
endforeach()
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
if(TARGET Qt6::QWindowsVistaStylePlugin)
  install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
endif()

# Qt's own texts in the dialog's language: the library loads translations\qtbase_zh_TW.qm from its
# own folder. A .qm file is the same on every system, so it is taken from the build machine's Qt
# (Debian's qt6-translations-l10n, of the same Qt version), and also put beside the library in the
# build folder, where the suites under Wine load it.
find_file(VANTREL_QTBASE_QM qtbase_zh_TW.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT VANTREL_QTBASE_QM)
  message(FATAL_ERROR "qtbase_zh_TW.qm not found in /usr/share/qt6/translations (Debian package qt6-translations-l10n)")
endif()
configure_file(${VANTREL_QTBASE_QM} ${CMAKE_BINARY_DIR}/translations/qtbase_zh_TW.qm COPYONLY)
install(FILES ${VANTREL_QTBASE_QM} DESTINATION translations)

set(runtime_dlls libstdc++-6.dll libwinpthread-1.dll)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  list(APPEND runtime_dlls libgcc_s_seh-1.dll)
else()
  list(APPEND runtime_dlls libgcc_s_dw2-1.dll)
endif()
foreach(dll IN LISTS runtime_dlls)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know ${dll}")
  endif()
  install(FILES ${path} DESTINATION .)
endforeach()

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
