# Installs the build tree, moves the installed tree elsewhere (the packages
# must not depend on where it was installed), runs the installed Fortran
# example host there, and builds and runs the tiny C, C++ and Fortran
# consumers against it twice: once as a CMake project with
# find_package(ZUNVekElemShared CONFIG), once with plain compiler command
# lines from pkg-config.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DSOURCE_DIR=... -DGENERATOR=...
#         -DLIBDIR=<relative libdir> -DCC=... -DCXX=... [-DFC=...]
#         [-DPKG_CONFIG=...] [-DC_FLAGS=...] [-DCXX_FLAGS=...]
#         [-DFortran_FLAGS=...] [-DLINKER_FLAGS=...] -P run_consumers.cmake
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/ZunvekRunCommand.cmake")

# Runs a built consumer, showing what it says.
function(run_consumer how executable)
  execute_process(COMMAND "${executable}" RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(STRIP "${output}" output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${how}: ${executable} failed (${result})\n${output}")
  endif()
  message(STATUS "${how}: ${output}")
endfunction()

# Output of pkg-config for ZUNVekElemShared, as a list of arguments.
function(pkg_config out)
  zunvek_output_of(output "${PKG_CONFIG}" ${ARGN} ZUNVekElemShared)
  separate_arguments(output UNIX_COMMAND "${output}")
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
separate_arguments(fortran_flags UNIX_COMMAND "${Fortran_FLAGS}")
separate_arguments(linker_flags UNIX_COMMAND "${LINKER_FLAGS}")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
zunvek_run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK_DIR}/staged")
set(prefix "${WORK_DIR}/moved")
file(RENAME "${WORK_DIR}/staged" "${prefix}")

# The installed Fortran example host finds the moved libraries by itself.
if(EXISTS "${prefix}/bin/zunvek-fortran-demo")
  zunvek_run("${prefix}/bin/zunvek-fortran-demo")
  message(STATUS "installed zunvek-fortran-demo: all checks passed")
endif()

# CMake package.
set(fortran_option -DCONSUMER_FORTRAN=OFF)
if(FC)
  set(fortran_option -DCONSUMER_FORTRAN=ON "-DCMAKE_Fortran_COMPILER=${FC}"
      "-DCMAKE_Fortran_FLAGS=${Fortran_FLAGS}")
endif()
zunvek_run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}/cmake" -G "${GENERATOR}"
           "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_BUILD_TYPE=Release
           "-DCMAKE_C_COMPILER=${CC}" "-DCMAKE_CXX_COMPILER=${CXX}"
           "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
           "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}" ${fortran_option})
zunvek_run("${CMAKE_COMMAND}" --build "${WORK_DIR}/cmake")
set(consumers consumer_c consumer_cxx)
if(FC)
  list(APPEND consumers consumer_fortran)
endif()
foreach(consumer IN LISTS consumers)
  run_consumer("find_package" "${WORK_DIR}/cmake/${consumer}")
endforeach()

# pkg-config, as a Makefile would use it.
if(NOT PKG_CONFIG)
  message(STATUS "consumers skipped: pkg-config not found")
  return()
endif()
set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
pkg_config(cflags --cflags)
pkg_config(libs --libs)
pkg_config(libdir --variable=libdir)
pkg_config(module_source --variable=fortran_module_source)
set(out "${WORK_DIR}/pkg-config")
file(MAKE_DIRECTORY "${out}/modules")
set(link ${libs} "-Wl,-rpath,${libdir}" ${linker_flags})
zunvek_run("${CC}" ${c_flags} ${cflags} "${SOURCE_DIR}/consumer.c" ${link} -o "${out}/consumer_c")
zunvek_run("${CXX}" -std=c++17 ${cxx_flags} ${cflags} "${SOURCE_DIR}/consumer.cpp" ${link}
           -o "${out}/consumer_cxx")
if(FC)
  # The module from its installed source, then the host with it.
  zunvek_run("${FC}" ${fortran_flags} ${cflags} -J "${out}/modules" -c "${module_source}"
             -o "${out}/modules/zunvek_elem.o")
  zunvek_run("${FC}" ${fortran_flags} -I "${out}/modules" "${SOURCE_DIR}/consumer.f90" ${link}
             -o "${out}/consumer_fortran")
endif()
foreach(consumer IN LISTS consumers)
  run_consumer("pkg-config" "${out}/${consumer}")
endforeach()
