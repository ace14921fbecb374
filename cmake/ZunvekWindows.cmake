# Windows specifics of the two DLLs.
#
# LAPACK for the stand-in kernel: a Windows LAPACK found by find_package is
# used as it is. Without one (the usual case when cross-building), the
# kernel is linked against an import library made here from the three
# LAPACK routines it calls, so ZUNVEKMathKernel.dll loads them at run time
# from ${ZUNVEK_WINDOWS_LAPACK_DLL} (the reference LAPACK's usual DLL name),
# which the Windows host provides next to it.
find_package(LAPACK QUIET)
if(NOT LAPACK_FOUND)
  set(ZUNVEK_WINDOWS_LAPACK_DLL "liblapack.dll" CACHE STRING
      "DLL that provides LAPACK to ZUNVEKMathKernel.dll on Windows")
  if(NOT CMAKE_DLLTOOL)
    message(FATAL_ERROR "no dlltool to make the LAPACK import library with")
  endif()
  set(import_def "${PROJECT_BINARY_DIR}/lapack-import/lapack.def")
  set(import_lib "${PROJECT_BINARY_DIR}/lapack-import/liblapack.dll.a")
  file(WRITE "${import_def}"
       "LIBRARY ${ZUNVEK_WINDOWS_LAPACK_DLL}\nEXPORTS\n    dgetrf_\n    dgetri_\n    dspev_\n")
  execute_process(
    COMMAND "${CMAKE_DLLTOOL}" -d "${import_def}" -l "${import_lib}"
            -D "${ZUNVEK_WINDOWS_LAPACK_DLL}"
    RESULT_VARIABLE dlltool_result)
  if(NOT dlltool_result EQUAL 0)
    message(FATAL_ERROR "dlltool could not make the LAPACK import library")
  endif()
  add_library(LAPACK::LAPACK UNKNOWN IMPORTED)
  set_target_properties(LAPACK::LAPACK PROPERTIES IMPORTED_LOCATION "${import_lib}")
  message(STATUS "LAPACK: import library for ${ZUNVEK_WINDOWS_LAPACK_DLL}")
endif()

# DLLs named as the libraries are (no "lib" prefix), and no dependency on
# the compiler's runtime DLLs: a host needs the two DLLs only.
function(zunvek_windows_dll target)
  set_target_properties(${target} PROPERTIES PREFIX "")
  if(MINGW)
    target_link_options(${target} PRIVATE -static-libgcc -static-libstdc++)
  endif()
endfunction()
