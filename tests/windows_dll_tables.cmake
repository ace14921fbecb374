# The Windows DLLs as a host's loader sees them, read from their PE tables:
#  - ZUNVekElemShared.dll exports only listed names, every listed routine
#    that is built, and so exactly the 34 names once every routine is built
#    (its own COFF symbol table tells which are);
#  - ZUNVEKMathKernel.dll exports exactly the kernel's nine routines;
#  - the element DLL imports its kernel from ZUNVEKMathKernel.dll, has its
#    own DllMain, which switches off thread notifications
#    (DisableThreadLibraryCalls), and needs no compiler runtime DLL.
#
#   cmake -DOBJDUMP=... -DNM=... -DELEM_DLL=... -DKERNEL_DLL=...
#         -DELEM_LIST=<version script> -DKERNEL_LIST=<version script>
#         -P windows_dll_tables.cmake
cmake_minimum_required(VERSION 3.25)

set(failures 0)
macro(fail message)
  message(SEND_ERROR "${message}")
  math(EXPR failures "${failures} + 1")
endmacro()

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/ZunvekExportList.cmake)

# Names of a linker version script's global section, sorted.
function(listed_names script out)
  zunvek_listed_names("${script}" names)
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# objdump -p of a DLL.
function(pe_tables dll out)
  execute_process(COMMAND "${OBJDUMP}" -p "${dll}" OUTPUT_VARIABLE text
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "objdump could not read ${dll}")
  endif()
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Names of the export table ([Ordinal/Name Pointer] Table), sorted.
function(exported_names dll out)
  pe_tables("${dll}" lines)
  set(names "")
  set(in_table FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
      set(in_table TRUE)
    elseif(in_table AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] ([^ \t]+)[ \t]*$")
      list(APPEND names "${CMAKE_MATCH_1}")
    elseif(in_table)
      set(in_table FALSE)
    endif()
  endforeach()
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Imports as "DLL:Member" entries.
function(imported_names dll out)
  pe_tables("${dll}" lines)
  set(entries "")
  set(from "")
  foreach(line IN LISTS lines)
    if(line MATCHES "DLL Name: ([^ \t]+)")
      set(from "${CMAKE_MATCH_1}")
    elseif(from AND line MATCHES "^[ \t]*[0-9a-f]+[ \t]+[0-9]+[ \t]+([A-Za-z_][A-Za-z0-9_@]*)")
      list(APPEND entries "${from}:${CMAKE_MATCH_1}")
    elseif(line STREQUAL "")
      set(from "")
    endif()
  endforeach()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

# Text symbols defined in a DLL's own symbol table.
function(defined_text_symbols dll out)
  execute_process(COMMAND "${NM}" --defined-only "${dll}" OUTPUT_VARIABLE text
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm could not read ${dll}")
  endif()
  string(REGEX MATCHALL "[0-9a-fA-F]+ [Tt] [A-Za-z_][A-Za-z0-9_]*" found "${text}")
  set(names "")
  foreach(entry IN LISTS found)
    string(REGEX REPLACE "^[0-9a-fA-F]+ [Tt] " "" name "${entry}")
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

listed_names("${ELEM_LIST}" elem_listed)
listed_names("${KERNEL_LIST}" kernel_listed)
# The stand-in's signature aliases exist on ELF only (Windows has no weak
# references to compare them through).
list(FILTER kernel_listed EXCLUDE REGEX "^zunvek_standin_")
list(LENGTH elem_listed elem_count)
if(NOT elem_count EQUAL 34)
  fail("the export list holds ${elem_count} names, not 34")
endif()

# Element DLL: exports.
exported_names("${ELEM_DLL}" elem_exported)
defined_text_symbols("${ELEM_DLL}" elem_defined)
if(elem_exported STREQUAL "")
  fail("ZUNVekElemShared.dll has an empty export table")
endif()
foreach(name IN LISTS elem_exported)
  if(NOT name IN_LIST elem_listed)
    fail("exported but not listed: ${name}")
  endif()
endforeach()
set(unbuilt "")
foreach(name IN LISTS elem_listed)
  if(NOT name IN_LIST elem_defined)
    list(APPEND unbuilt "${name}")
  elseif(NOT name IN_LIST elem_exported)
    fail("built but not exported: ${name}")
  endif()
endforeach()
if(unbuilt STREQUAL "")
  if(NOT elem_exported STREQUAL elem_listed)
    fail("ZUNVekElemShared.dll does not export exactly the 34 names")
  endif()
  message(STATUS "ZUNVekElemShared.dll exports exactly the 34 names")
else()
  list(LENGTH elem_exported exported_count)
  string(REPLACE ";" " " unbuilt "${unbuilt}")
  message(STATUS "ZUNVekElemShared.dll exports the ${exported_count} names built so far; not built yet: ${unbuilt}")
endif()

# Element DLL: imports and entry point.
imported_names("${ELEM_DLL}" elem_imports)
if(NOT "KERNEL32.dll:DisableThreadLibraryCalls" IN_LIST elem_imports)
  fail("ZUNVekElemShared.dll does not import DisableThreadLibraryCalls")
endif()
if(NOT "DllMain" IN_LIST elem_defined)
  fail("ZUNVekElemShared.dll has no DllMain of its own")
endif()
if(NOT "ZUNVEKMathKernel.dll:ehrprog" IN_LIST elem_imports)
  fail("ZUNVekElemShared.dll does not import ehrprog from ZUNVEKMathKernel.dll")
endif()
foreach(entry IN LISTS elem_imports)
  string(REGEX REPLACE ":.*$" "" from "${entry}")
  if(from MATCHES "^(libstdc\\+\\+|libgcc|libwinpthread)")
    fail("ZUNVekElemShared.dll needs the compiler runtime ${from}")
  endif()
  if(from STREQUAL "ZUNVEKMathKernel.dll")
    string(REGEX REPLACE "^[^:]*:" "" member "${entry}")
    if(NOT member IN_LIST kernel_listed)
      fail("ZUNVekElemShared.dll imports ${member}, which is no kernel routine")
    endif()
  endif()
endforeach()
# A kernel routine the DLL calls appears in its symbol table as the import
# thunk; without an import entry it would be the routine's own code.
foreach(name IN LISTS kernel_listed)
  if(name IN_LIST elem_defined AND
     NOT "ZUNVEKMathKernel.dll:${name}" IN_LIST elem_imports)
    fail("kernel routine linked into ZUNVekElemShared.dll: ${name}")
  endif()
endforeach()

# Kernel DLL.
exported_names("${KERNEL_DLL}" kernel_exported)
if(NOT kernel_exported STREQUAL kernel_listed)
  string(REPLACE ";" " " shown "${kernel_exported}")
  fail("ZUNVEKMathKernel.dll exports ${shown}, not the nine kernel routines")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) of the Windows DLLs failed")
endif()
message(STATUS "Windows DLL tables: all checks passed")
