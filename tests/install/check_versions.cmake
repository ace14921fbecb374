# One version everywhere: every place that states the version must give the
# project's (CMakeLists.txt, project()). Checked: the generated C header,
# the Fortran module's zunvek_version, the SONAME'd library files, the CMake
# and pkg-config packages (with the licence), the Python package from the
# build tree and the version setup.py reads from a source checkout, and
# --version of every host.
#
#   cmake -DVERSION=... -DLICENSE=... -DBUILD_DIR=... -DSOURCE_DIR=...
#         -DWORK_DIR=... -DLIBRARIES=<library files> [-DFORTRAN_PROBE=...]
#         [-DPYTHON=...] [-DHOSTS=<host programs>] -P check_versions.cmake
# (lists separated by "|")
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" LIBRARIES "${LIBRARIES}")
string(REPLACE "|" ";" HOSTS "${HOSTS}")

set(failures "")
function(expect what found)
  if(found STREQUAL VERSION)
    message(STATUS "${what}: ${found}")
  else()
    set(failures "${failures}\n  ${what}: \"${found}\" where the project has ${VERSION}"
        PARENT_SCOPE)
  endif()
endfunction()

# Output of a command, stripped; a failing command is a failure.
function(output_of out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE text
                  ERROR_VARIABLE error OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    set(text "(${shown} failed with ${result}: ${error})")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(STRINGS "${BUILD_DIR}/include/zunvek_elem_version.h" line
     REGEX "define ZUNVEK_ELEM_VERSION_STRING")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" found "${line}")
expect("zunvek_elem_version.h" "${found}")

if(FORTRAN_PROBE)
  output_of(found "${FORTRAN_PROBE}")
  expect("Fortran zunvek_version" "${found}")
endif()

foreach(library IN LISTS LIBRARIES)
  file(REAL_PATH "${library}" file)
  get_filename_component(name "${file}" NAME)
  string(REGEX REPLACE "^.*\\.so\\." "" found "${name}")
  expect("${name}" "${found}")
endforeach()

include("${BUILD_DIR}/package/ZUNVekElemSharedConfigVersion.cmake")
expect("ZUNVekElemSharedConfigVersion.cmake" "${PACKAGE_VERSION}")
file(STRINGS "${BUILD_DIR}/package/ZUNVekElemSharedConfig.cmake" line
     REGEX "ZUNVekElemShared_LICENSE")
if(NOT line MATCHES "\"${LICENSE}\"")
  set(failures "${failures}\n  ZUNVekElemSharedConfig.cmake does not name ${LICENSE}")
endif()
foreach(library ZUNVekElemShared ZUNVEKMathKernel)
  file(STRINGS "${BUILD_DIR}/package/${library}.pc" line REGEX "^Version:")
  string(REGEX REPLACE "^Version: *" "" found "${line}")
  expect("${library}.pc" "${found}")
  file(STRINGS "${BUILD_DIR}/package/${library}.pc" line REGEX "^License:")
  if(NOT line STREQUAL "License: ${LICENSE}")
    set(failures "${failures}\n  ${library}.pc does not name ${LICENSE}")
  endif()
endforeach()

if(PYTHON)
  output_of(found "${CMAKE_COMMAND}" -E env "PYTHONPATH=${BUILD_DIR}/python"
            PYTHONDONTWRITEBYTECODE=1 "${PYTHON}" -c
            "import zunvek\nprint(zunvek.__version__)")
  expect("zunvek.__version__" "${found}")
  # setup.py in a source checkout (no generated _version.py): from the
  # CMakeLists.txt above it.
  file(REMOVE_RECURSE "${WORK_DIR}")
  file(MAKE_DIRECTORY "${WORK_DIR}/python")
  file(COPY "${SOURCE_DIR}/CMakeLists.txt" DESTINATION "${WORK_DIR}")
  file(COPY "${SOURCE_DIR}/python/setup.py" DESTINATION "${WORK_DIR}/python")
  execute_process(COMMAND "${PYTHON}" setup.py --version
                  WORKING_DIRECTORY "${WORK_DIR}/python" RESULT_VARIABLE result
                  OUTPUT_VARIABLE text ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCH "[^\n]*$" found "${text}")
  expect("setup.py --version (source checkout)" "${found}")
endif()

# A host's --version: its first line ends with the version.
foreach(host IN LISTS HOSTS)
  output_of(text "${host}" --version)
  string(REGEX MATCH "^[^\n]*" first "${text}")
  string(REGEX MATCH "[^ ]*$" found "${first}")
  get_filename_component(name "${host}" NAME)
  expect("${name} --version" "${found}")
endforeach()

if(failures)
  message(FATAL_ERROR "versions disagree:${failures}")
endif()
