# Firebird's headers (firebird/Interface.h, ibase.h): the client library itself is loaded at run
# time, so the build needs only these. Sets FIREBIRD_INCLUDE_DIR and the target firebird_headers.
find_path(FIREBIRD_INCLUDE_DIR firebird/Interface.h DOC "Folder holding firebird/Interface.h and ibase.h")
if(NOT FIREBIRD_INCLUDE_DIR AND CMAKE_CROSSCOMPILING)
  # The headers are the same for every platform (they pick their calling convention themselves);
  # the build machine's copy goes to a folder of its own, so that nothing else of /usr/include
  # reaches a cross build.
  find_path(host_firebird_include firebird/Interface.h NO_CMAKE_FIND_ROOT_PATH)
  if(host_firebird_include)
    set(copy ${CMAKE_BINARY_DIR}/firebird-include)
    file(COPY ${host_firebird_include}/firebird DESTINATION ${copy})
    foreach(h ibase.h iberror.h)
      if(EXISTS ${host_firebird_include}/${h})
        file(COPY ${host_firebird_include}/${h} DESTINATION ${copy})
      endif()
    endforeach()
    set(FIREBIRD_INCLUDE_DIR ${copy} CACHE PATH "Folder holding firebird/Interface.h and ibase.h" FORCE)
  endif()
endif()
if(NOT FIREBIRD_INCLUDE_DIR)
  message(FATAL_ERROR "firebird/Interface.h not found (package firebird-dev); set FIREBIRD_INCLUDE_DIR")
endif()
add_library(firebird_headers INTERFACE)
target_include_directories(firebird_headers SYSTEM INTERFACE ${FIREBIRD_INCLUDE_DIR})
