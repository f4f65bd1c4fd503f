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

# The licence notices of what the folder bundles, in licenses\, as Windows text (CRLF).
set(VANTREL_QT_VERSION ${Qt6_VERSION})
# windows/build-qt.sh notes the Debian source package it built the Qt from.
get_filename_component(qt_prefix "${Qt6_DIR}/../../.." ABSOLUTE)
set(VANTREL_QT_DEBIAN_VERSION "of Qt ${Qt6_VERSION}")
if(EXISTS ${qt_prefix}/.complete)
  file(STRINGS ${qt_prefix}/.complete built LIMIT_COUNT 1 REGEX "^qt6-base ")
  if(built MATCHES "^qt6-base ([^ ]+)")
    set(VANTREL_QT_DEBIAN_VERSION ${CMAKE_MATCH_1})
  endif()
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VANTREL_LIBGCC seh)
else()
  set(VANTREL_LIBGCC dw2)
endif()
set(licences ${CMAKE_CURRENT_BINARY_DIR}/licenses)
configure_file(licenses/README.txt.in ${licences}/README.txt @ONLY NEWLINE_STYLE WIN32)
foreach(pair
    /usr/share/common-licenses/LGPL-3=LGPL-3.0.txt
    /usr/share/common-licenses/GPL-3=GPL-3.0.txt
    ${CMAKE_CURRENT_SOURCE_DIR}/licenses/Qt-third-party.txt=Qt-third-party.txt
    ${CMAKE_CURRENT_SOURCE_DIR}/licenses/GCC-RUNTIME-LIBRARY-EXCEPTION-3.1.txt=GCC-RUNTIME-LIBRARY-EXCEPTION-3.1.txt
    ${CMAKE_CURRENT_SOURCE_DIR}/licenses/mingw-w64.txt=mingw-w64.txt)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  if(NOT EXISTS ${from})
    message(FATAL_ERROR "no ${from}: the licence text for licenses\\${to}")
  endif()
  file(READ ${from} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${licences}/${to} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${from})
endforeach()
install(DIRECTORY ${licences}/ DESTINATION licenses)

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
