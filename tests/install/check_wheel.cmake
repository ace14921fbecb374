# The wheel: built (python/build_wheel.cmake), installed with pip into a
# fresh venv (the system's NumPy through --system-site-packages, nothing
# from an index), and imported there with no variable set: it must load
# the libraries it carries and state the project's version and licence.
# The test tutorial_from_wheel then runs the tutorial's Python program with
# the venv's interpreter.
#
#   cmake -DWHEEL_COMMAND=<the python_wheel target's command, ;-list>
#         -DDIST_DIR=... -DVENV=... -DBASE_PYTHON=... -DVERSION=...
#         -DLICENSE=... -P check_wheel.cmake
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/ZunvekRunCommand.cmake")

string(REPLACE "|" ";" wheel_command "${WHEEL_COMMAND}")
zunvek_run(${wheel_command})
file(GLOB wheels "${DIST_DIR}/zunvek-${VERSION}-*.whl")
list(LENGTH wheels count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one zunvek-${VERSION} wheel in ${DIST_DIR}, found: ${wheels}")
endif()
get_filename_component(wheel_name "${wheels}" NAME)
if(NOT wheel_name MATCHES "-py3-none-linux_")
  message(FATAL_ERROR "${wheel_name}: a wheel carrying libraries is tied to the platform")
endif()

file(REMOVE_RECURSE "${VENV}")
zunvek_run("${BASE_PYTHON}" -m venv --system-site-packages "${VENV}")
set(clean "${CMAKE_COMMAND}" -E env --unset=ZUNVEK_LIBRARY_DIR --unset=LD_LIBRARY_PATH
    --unset=PYTHONPATH PYTHONDONTWRITEBYTECODE=1)
zunvek_run(${clean} "${VENV}/bin/python" -m pip install --no-index --no-deps
           --disable-pip-version-check "${wheels}")

zunvek_output_of(found ${clean} "${VENV}/bin/python" -c
                 "import sys, zunvek\nprint(zunvek.__version__)\nprint(zunvek.library_path)\nprint(sys.prefix)")
string(REPLACE "\n" ";" found "${found}")
list(GET found 0 version)
list(GET found 1 library)
list(GET found 2 prefix)
set(failures "")
if(NOT version STREQUAL VERSION)
  set(failures "${failures}\n  zunvek.__version__ ${version}, the project's is ${VERSION}")
endif()
string(FIND "${library}" "${prefix}/" at)
if(NOT at EQUAL 0)
  set(failures "${failures}\n  the venv's zunvek loaded ${library}, not its own library")
endif()
zunvek_output_of(metadata ${clean} "${VENV}/bin/python" -m pip show --disable-pip-version-check zunvek)
if(NOT metadata MATCHES "\nVersion: ${VERSION}\n")
  set(failures "${failures}\n  the wheel's metadata does not give version ${VERSION}")
endif()
if(NOT metadata MATCHES "\nLicense: ${LICENSE}\n")
  set(failures "${failures}\n  the wheel's metadata does not name ${LICENSE}")
endif()
if(failures)
  message(FATAL_ERROR "wheel ${wheel_name}:${failures}")
endif()
message(STATUS "${wheel_name}: version ${version}, ${LICENSE}, loads ${library}")
