# Builds the wheel of the package zunvek with both shared libraries inside:
# installs the build tree's kernel, runtime and python components into a
# scratch prefix, gathers the package, its setup.py, the licence and the two
# libraries (under their SONAMEs) into STAGE_DIR, points the package's
# library lookup at its own folder, and runs `pip wheel` there (offline,
# with the interpreter's own setuptools).
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=<python/> -DLICENSE_FILE=...
#         -DSTAGE_DIR=... -DDIST_DIR=... -DPYTHON=... -DLIBDIR=<relative>
#         -DPYTHON_DIR=<relative dir of the package> -P build_wheel.cmake
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/ZunvekRunCommand.cmake")

set(prefix "${STAGE_DIR}/prefix")
set(package "${STAGE_DIR}/source/zunvek")
file(REMOVE_RECURSE "${STAGE_DIR}")
file(MAKE_DIRECTORY "${package}" "${DIST_DIR}")
foreach(component kernel runtime python)
  zunvek_run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
             --component ${component})
endforeach()

file(GLOB modules "${prefix}/${PYTHON_DIR}/zunvek/*.py")
file(COPY ${modules} DESTINATION "${package}")
file(WRITE "${package}/_location.py"
"# Written for the wheel: the libraries are in the package's own folder.
LIBRARY_DIR = \".\"
")
# The installed element library finds the kernel beside itself ($ORIGIN).
foreach(library libZUNVekElemShared.so.1 libZUNVEKMathKernel.so.1)
  file(REAL_PATH "${prefix}/${LIBDIR}/${library}" file)
  file(COPY_FILE "${file}" "${package}/${library}")
endforeach()
file(COPY "${SOURCE_DIR}/setup.py" "${SOURCE_DIR}/README.md" "${LICENSE_FILE}"
     DESTINATION "${STAGE_DIR}/source")

file(GLOB old_wheels "${DIST_DIR}/zunvek-*.whl")
if(old_wheels)
  file(REMOVE ${old_wheels})
endif()
zunvek_run("${PYTHON}" -m pip wheel --no-deps --no-build-isolation --no-index
           --disable-pip-version-check -w "${DIST_DIR}" "${STAGE_DIR}/source")
file(GLOB wheels "${DIST_DIR}/zunvek-*.whl")
message(STATUS "wheel: ${wheels}")
