# Builds and runs the tutorial's three programs (examples/tutorial) against
# an installed tree, the way docs/tutorial.md tells a newcomer to, and
# compares what each prints with the output the tutorial shows.
#
#   cmake -DPREFIX=<installed tree> | -DBUILD_DIR=<build tree to install>
#         -DWORK_DIR=... -DSOURCE_DIR=<examples/tutorial> -DDOC=<tutorial.md>
#         -DLIBDIR=<relative libdir> [-DCC=...] [-DFC=...] [-DPKG_CONFIG=...]
#         [-DC_FLAGS=...] [-DFortran_FLAGS=...] [-DLINKER_FLAGS=...]
#         [-DPYTHON=... [-DPYTHON_DIR=<the package's dir, relative>]]
#         -P run_tutorial.cmake
# Without CC only the Python program runs (PYTHON a venv's interpreter, no
# PYTHON_DIR: the package is its own).
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/ZunvekRunCommand.cmake")

# The block after the line "<!-- tutorial output -->": the lines between
# its fences.
file(READ "${DOC}" doc)
string(FIND "${doc}" "<!-- tutorial output -->" at)
if(at LESS 0)
  message(FATAL_ERROR "${DOC} has no \"<!-- tutorial output -->\" block")
endif()
string(SUBSTRING "${doc}" ${at} -1 doc)
if(NOT doc MATCHES "```[a-z]*\n([^`]*)```")
  message(FATAL_ERROR "${DOC}: no fenced block after the output marker")
endif()
set(expected "${CMAKE_MATCH_1}")

# Runs one program and compares its standard output with the tutorial's.
function(compare how)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${how}: exit ${result}\n${output}${error}")
  endif()
  if(NOT output STREQUAL expected)
    message(FATAL_ERROR "${how} printed\n${output}\nwhere ${DOC} shows\n${expected}")
  endif()
  message(STATUS "${how}: prints what the tutorial shows")
endfunction()

separate_arguments(c_user_flags UNIX_COMMAND "${C_FLAGS}")
separate_arguments(fortran_user_flags UNIX_COMMAND "${Fortran_FLAGS}")
separate_arguments(linker_flags UNIX_COMMAND "${LINKER_FLAGS}")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
if(NOT PREFIX AND BUILD_DIR)
  set(PREFIX "${WORK_DIR}/prefix")
  zunvek_run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}")
endif()
set(libdir "${PREFIX}/${LIBDIR}")
set(includedir "${PREFIX}/include")

# C, with pkg-config's flags where there is one, and the rpath the program
# needs to find the libraries when they are not in the linker's own path.
set(c_flags "-I${includedir}")
set(c_libs "-L${libdir}" -lZUNVekElemShared -lZUNVEKMathKernel)
if(CC AND PKG_CONFIG)
  set(ENV{PKG_CONFIG_PATH} "${libdir}/pkgconfig")
  foreach(what cflags libs)
    zunvek_output_of(flags "${PKG_CONFIG}" --${what} ZUNVekElemShared)
    separate_arguments(c_${what} UNIX_COMMAND "${flags}")
  endforeach()
endif()
if(CC)
  if(PKG_CONFIG)
    set(c_flags ${c_cflags})
  endif()
  zunvek_run("${CC}" -std=c99 ${c_user_flags} ${c_flags} "${SOURCE_DIR}/tutorial.c" ${c_libs}
             "-Wl,-rpath,${libdir}" -lm ${linker_flags} -o "${WORK_DIR}/tutorial_c")
  compare("C" "${WORK_DIR}/tutorial_c")
endif()

# Fortran, with the installed module (it fits the compiler that built it).
if(FC)
  zunvek_run("${FC}" ${fortran_user_flags} "-I${includedir}" "${SOURCE_DIR}/tutorial.f90"
             "-L${libdir}" -lZUNVekElemShared "-Wl,-rpath,${libdir}" ${linker_flags}
             -J "${WORK_DIR}" -o "${WORK_DIR}/tutorial_fortran")
  compare("Fortran" "${WORK_DIR}/tutorial_fortran")
endif()

# Python, with the installed package on the path (or a venv's own) and
# nothing else set.
if(PYTHON)
  set(path --unset=PYTHONPATH)
  if(PYTHON_DIR)
    set(path "PYTHONPATH=${PREFIX}/${PYTHON_DIR}")
  endif()
  compare("Python" "${CMAKE_COMMAND}" -E env --unset=ZUNVEK_LIBRARY_DIR
          --unset=LD_LIBRARY_PATH ${path} PYTHONDONTWRITEBYTECODE=1
          "${PYTHON}" "${SOURCE_DIR}/tutorial.py")
endif()
