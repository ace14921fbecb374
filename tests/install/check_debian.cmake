# The Debian packages: built by CPack from the build tree, checked with
# lintian (no error may remain; warnings are shown), each with the
# project's version and the licence in its copyright file, then unpacked
# with dpkg-deb -x into one scratch root (ROOT) against which the test
# tutorial_from_debian_packages builds and runs the tutorial.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DROOT=... -DVERSION=...
#         -DLICENSE=... -DPACKAGES=<package names> -DLINTIAN=...
#         -P check_debian.cmake
# (PACKAGES separated by "|")
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" PACKAGES "${PACKAGES}")

include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/ZunvekRunCommand.cmake")

file(REMOVE_RECURSE "${WORK_DIR}" "${ROOT}")
file(MAKE_DIRECTORY "${WORK_DIR}" "${ROOT}")
zunvek_run(cpack --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK_DIR}")
file(GLOB debs "${WORK_DIR}/*.deb")

set(failures "")
foreach(package IN LISTS PACKAGES)
  file(GLOB deb "${WORK_DIR}/${package}_*.deb")
  if(NOT deb)
    set(failures "${failures}\n  no package ${package}")
    continue()
  endif()
  zunvek_output_of(found dpkg-deb -f "${deb}" Version)
  string(STRIP "${found}" found)
  if(NOT found STREQUAL VERSION)
    set(failures "${failures}\n  ${package}: version ${found}, the project's is ${VERSION}")
  endif()
  zunvek_output_of(listing dpkg-deb -c "${deb}")
  if(NOT listing MATCHES "/usr/share/doc/${package}/copyright\n")
    set(failures "${failures}\n  ${package}: no copyright file")
  endif()
  zunvek_run(dpkg-deb -x "${deb}" "${ROOT}")
  file(READ "${ROOT}/usr/share/doc/${package}/copyright" copyright)
  if(NOT copyright MATCHES "\nLicense: ${LICENSE}\n")
    set(failures "${failures}\n  ${package}: the copyright file does not name ${LICENSE}")
  endif()
  message(STATUS "${package}: ${VERSION}, ${LICENSE}")
endforeach()

# Each runtime package holds its library under the SONAME and a shlibs
# file naming it.
foreach(pair "libzunvekelemshared1:libZUNVekElemShared" "libzunvekmathkernel1:libZUNVEKMathKernel")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 package)
  list(GET pair 1 library)
  file(GLOB deb "${WORK_DIR}/${package}_*.deb")
  zunvek_output_of(listing dpkg-deb -c "${deb}")
  if(NOT listing MATCHES "/${library}\\.so\\.1 ->")
    set(failures "${failures}\n  ${package}: no ${library}.so.1")
  endif()
  zunvek_output_of(shlibs dpkg-deb -I "${deb}" shlibs)
  if(NOT shlibs MATCHES "^${library} 1 ${package} ")
    set(failures "${failures}\n  ${package}: its shlibs file does not name ${library} 1")
  endif()
endforeach()

# lintian: --fail-on error makes an error fail the run; what it says is shown.
execute_process(COMMAND "${LINTIAN}" --fail-on error --tag-display-limit 0 ${debs}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message(STATUS "lintian (exit ${result}):\n${output}")
if(NOT result EQUAL 0)
  set(failures "${failures}\n  lintian reports errors (above)")
endif()

if(failures)
  message(FATAL_ERROR "Debian packages:${failures}")
endif()
