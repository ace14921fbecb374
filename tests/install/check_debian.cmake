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

function(run out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "failed (${result}): ${shown}\n${output}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}" "${ROOT}")
file(MAKE_DIRECTORY "${WORK_DIR}" "${ROOT}")
run(output cpack --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK_DIR}")
file(GLOB debs "${WORK_DIR}/*.deb")

set(failures "")
foreach(package IN LISTS PACKAGES)
  file(GLOB deb "${WORK_DIR}/${package}_*.deb")
  if(NOT deb)
    set(failures "${failures}\n  no package ${package}")
    continue()
  endif()
  run(found dpkg-deb -f "${deb}" Version)
  string(STRIP "${found}" found)
  if(NOT found STREQUAL VERSION)
    set(failures "${failures}\n  ${package}: version ${found}, the project's is ${VERSION}")
  endif()
  run(listing dpkg-deb -c "${deb}")
  if(NOT listing MATCHES "/usr/share/doc/${package}/copyright\n")
    set(failures "${failures}\n  ${package}: no copyright file")
  endif()
  run(output dpkg-deb -x "${deb}" "${ROOT}")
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
  run(listing dpkg-deb -c "${deb}")
  if(NOT listing MATCHES "/${library}\\.so\\.1 ->")
    set(failures "${failures}\n  ${package}: no ${library}.so.1")
  endif()
  run(shlibs dpkg-deb -I "${deb}" shlibs)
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
