# The Windows DLLs run, under Wine: the C and C++ consumers check their own
# results, and the dispatch probe's case lines must equal those of the
# Linux build's probe bit for bit (ZUNVEK_LINUX_DISPATCH_PROBE; the mingw
# preset names the dev build's). The kernel DLL loads LAPACK from
# liblapack.dll, which scripts/windows-lapack.sh makes for the run beside
# the two DLLs from the reference LAPACK source.
#
# Wine is Debian's wine64, whose launcher lives off the PATH. Without it the
# tests are left out, unless ZUNVEK_WINE_REQUIRED is on (CI does that).
option(ZUNVEK_WINE_REQUIRED "Fail the configuration if Wine or the Linux probe is missing" OFF)
set(ZUNVEK_LINUX_DISPATCH_PROBE "" CACHE FILEPATH
    "The Linux build's dispatch probe, whose case lines the Windows run must equal")
find_program(ZUNVEK_WINE NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine)
find_program(ZUNVEK_BASH NAMES bash)
if(NOT ZUNVEK_WINE)
  if(ZUNVEK_WINE_REQUIRED)
    message(FATAL_ERROR "wine64 not found (Debian: wine64)")
  endif()
  message(STATUS "Wine not found: the Windows DLLs are not run")
  return()
endif()
if(ZUNVEK_WINE_REQUIRED AND NOT ZUNVEK_LINUX_DISPATCH_PROBE)
  message(FATAL_ERROR "ZUNVEK_LINUX_DISPATCH_PROBE is not set")
endif()

# A prefix of its own in the build tree, nothing printed by Wine itself, no
# display and no offer to install Mono or Gecko. Drive Z: is the root, so
# the DLLs' folder is reached as Z:<path>.
string(REPLACE "/" "\\" dll_folder "Z:${PROJECT_BINARY_DIR}")
set(wine_environment
  "WINEPREFIX=${CMAKE_CURRENT_BINARY_DIR}/wine-prefix"
  "WINEDEBUG=-all"
  "WINEDLLOVERRIDES=mscoree,mshtml="
  "WINEPATH=${dll_folder}"
  "DISPLAY=")

add_test(NAME wine_prefix COMMAND ${ZUNVEK_WINE} wineboot --init)
add_test(NAME windows_lapack_dll
  COMMAND ${ZUNVEK_BASH} ${PROJECT_SOURCE_DIR}/scripts/windows-lapack.sh
          $<TARGET_FILE:ZUNVEKMathKernel> ${PROJECT_BINARY_DIR})
set_tests_properties(wine_prefix PROPERTIES
  FIXTURES_SETUP wine ENVIRONMENT "${wine_environment}")
set_tests_properties(windows_lapack_dll PROPERTIES FIXTURES_SETUP lapack_dll)

add_test(NAME wine_consumer_c COMMAND ${ZUNVEK_WINE} $<TARGET_FILE:consumer_c_windows>)
add_test(NAME wine_consumer_cxx COMMAND ${ZUNVEK_WINE} $<TARGET_FILE:consumer_cxx_windows>)
set(wine_tests wine_consumer_c wine_consumer_cxx)
if(ZUNVEK_LINUX_DISPATCH_PROBE)
  add_test(NAME wine_dispatch_probe_equals_linux
    COMMAND ${CMAKE_COMMAND}
      -DWINE=${ZUNVEK_WINE}
      -DWINDOWS_PROBE=$<TARGET_FILE:dispatch_probe_windows>
      -DLINUX_PROBE=${ZUNVEK_LINUX_DISPATCH_PROBE}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/wine_probe_compare.cmake)
  list(APPEND wine_tests wine_dispatch_probe_equals_linux)
endif()
set_tests_properties(${wine_tests} PROPERTIES
  FIXTURES_REQUIRED "wine;lapack_dll" ENVIRONMENT "${wine_environment}")
