# Runs the dispatch probe built for Windows under Wine and the Linux build's
# probe, and requires their case lines to be equal: the same cases, in the
# same order, with the same hashes of the results' bits.
#
#   cmake -DWINE=... -DWINDOWS_PROBE=... -DLINUX_PROBE=... -P wine_probe_compare.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS "${LINUX_PROBE}")
  message(FATAL_ERROR "no Linux dispatch probe at ${LINUX_PROBE} (build the dev preset first)")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/ZunvekRunCommand.cmake")

# The case lines of a probe's output.
function(case_lines out)
  zunvek_output_of(text ${ARGN})
  string(REPLACE "\r" "" text "${text}")
  string(REGEX MATCHALL "case [^\n]*" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

case_lines(linux "${LINUX_PROBE}")
case_lines(windows "${WINE}" "${WINDOWS_PROBE}")
list(LENGTH linux linux_count)
list(LENGTH windows windows_count)
if(linux_count EQUAL 0)
  message(FATAL_ERROR "the Linux probe printed no cases")
endif()

set(equal 0)
set(differing "")
set(index 0)
foreach(line IN LISTS linux)
  if(index LESS windows_count)
    list(GET windows ${index} other)
    if(line STREQUAL other)
      math(EXPR equal "${equal} + 1")
    else()
      list(APPEND differing "Linux: ${line}  Windows: ${other}")
    endif()
  endif()
  math(EXPR index "${index} + 1")
endforeach()
message(STATUS "${equal} of ${linux_count} cases equal (Windows ran ${windows_count})")
if(NOT equal EQUAL linux_count OR NOT windows_count EQUAL linux_count)
  list(LENGTH differing count)
  if(count GREATER 10)
    list(SUBLIST differing 0 10 differing)
  endif()
  string(REPLACE ";" "\n" shown "${differing}")
  message(FATAL_ERROR "the Windows DLLs' results differ from Linux:\n${shown}")
endif()
