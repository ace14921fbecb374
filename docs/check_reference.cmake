# Builds the API reference and checks it: Doxygen must give no warning, and
# the XML output must hold every export of both libraries as a documented
# function with a Status paragraph, and a description of every module of
# the Python package.
#
#   cmake -DDOXYGEN=... -DDOXYFILE=... -DOUTPUT_DIR=...
#         -DROUTINES=<names, "|"-separated> -DMODULES=<python files>
#         -P check_reference.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" ROUTINES "${ROUTINES}")
string(REPLACE "|" ";" MODULES "${MODULES}")

file(REMOVE_RECURSE "${OUTPUT_DIR}")
file(MAKE_DIRECTORY "${OUTPUT_DIR}")
execute_process(COMMAND "${DOXYGEN}" "${DOXYFILE}" RESULT_VARIABLE result
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(READ "${OUTPUT_DIR}/warnings.log" warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "doxygen (exit ${result}):\n${output}\n${warnings}")
endif()

# Each member's XML, keyed by name: the functions of every group.
file(GLOB groups "${OUTPUT_DIR}/xml/group__*.xml")
set(documented "")
foreach(group IN LISTS groups)
  file(READ "${group}" xml)
  string(REPLACE ";" "," xml "${xml}")
  string(REPLACE "<memberdef " ";<memberdef " members "${xml}")
  foreach(member IN LISTS members)
    if(member MATCHES "^<memberdef kind=\"function\"" AND
       member MATCHES "<name>([A-Za-z0-9_]+)</name>")
      set(name "${CMAKE_MATCH_1}")
      if(member MATCHES "<briefdescription>[ \n]*<para>" AND
         member MATCHES "<title>Status</title>")
        list(APPEND documented "${name}")
      endif()
    endif()
  endforeach()
endforeach()
set(missing "")
foreach(routine IN LISTS ROUTINES)
  if(NOT routine IN_LIST documented)
    list(APPEND missing "${routine}")
  endif()
endforeach()

foreach(module IN LISTS MODULES)
  string(REGEX REPLACE "\\.py$" "" name "${module}")
  string(REPLACE "_" "__" name "${name}")
  set(file "${OUTPUT_DIR}/xml/namespacezunvek_1_1${name}.xml")
  if(module STREQUAL "__init__.py")
    set(file "${OUTPUT_DIR}/xml/namespacezunvek.xml")
  endif()
  set(xml "")
  if(EXISTS "${file}")
    file(READ "${file}" xml)
  endif()
  if(NOT xml MATCHES "<detaileddescription>[ \n]*<para>")
    list(APPEND missing "python/zunvek/${module}")
  endif()
endforeach()

if(missing)
  string(REPLACE ";" ", " missing "${missing}")
  message(FATAL_ERROR "not documented (with a brief description and a Status "
                      "paragraph for a routine): ${missing}")
endif()
list(LENGTH ROUTINES count)
message(STATUS "API reference: ${count} routines, every one with its status; "
               "${OUTPUT_DIR}/html/index.html")
