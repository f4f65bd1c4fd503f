# The compiler's runtime DLLs under names of their own, in every DLL and program of the installed
# Windows folder (private-runtime.py says why). Included last by the top-level CMakeLists.txt, so that
# it runs after every other install rule and takes in whatever the folder carries by then.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VANTREL_PRIVATE_RUNTIME
  libstdc++-6.dll=vtrstdc++-6.dll
  libgcc_s_seh-1.dll=vtrgcc_s_seh-1.dll
  libgcc_s_dw2-1.dll=vtrgcc_s_dw2-1.dll
  libwinpthread-1.dll=vtrwinpthread-1.dll)
install(CODE "
  execute_process(COMMAND \"${Python3_EXECUTABLE}\" \"${CMAKE_CURRENT_LIST_DIR}/private-runtime.py\"
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\" ${VANTREL_PRIVATE_RUNTIME}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR \"the runtime DLLs could not be given names of their own\")
  endif()")
