# The signature library of the ABI gate (scripts/abi-check.sh).
#
# abidw describes an export only where the debug information ties a
# function's definition to its ELF symbol: indirect functions, and routines
# whose definition the compiler describes apart from their symbol, are left
# out. So that every export's argument list is held all the same, this
# library stores, for each name of the two export lists, the address of the
# export in a variable of the type the public header declares
# (decltype(&name)); abidw then describes each of those types in full. A
# definition cannot differ from the header either: every defining
# translation unit includes the header, and two C declarations of one name
# with different parameters do not compile.
#
# It also holds the layout of the public structures and the values of the
# public enumerators.
#
# Not installed and not shipped: it exists in the ABI build only.

include(${CMAKE_CURRENT_LIST_DIR}/ZunvekExportList.cmake)

set(abi_lists
  "${PROJECT_SOURCE_DIR}/exports/ZUNVekElemShared.map"
  "${PROJECT_SOURCE_DIR}/kernel/ZUNVEKMathKernel.map")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${abi_lists})

string(CONCAT abi_source "// Generated from the export lists by cmake/ZunvekAbi.cmake.\n"
               "#include \"zunvek_elem.h\"\n#include \"zunvek_kernel.h\"\n\n"
               "#define ZUNVEK_SIGNATURE(name) \\\n"
               "  extern \"C\" { __attribute__((visibility(\"default\"))) \\\n"
               "  decltype(&name) zunvek_signature_##name = &name; }\n\n")
foreach(list IN LISTS abi_lists)
  zunvek_listed_names("${list}" names)
  foreach(name IN LISTS names)
    if(name MATCHES "^zunvek_standin_(.+)$")
      # The stand-in kernel's aliases of its own routines (by which the
      # element library recognises it) are undeclared in the public header:
      # each has the type of the routine it aliases.
      string(APPEND abi_source "extern \"C\" decltype(${CMAKE_MATCH_1}) ${name};\n")
    endif()
    string(APPEND abi_source "ZUNVEK_SIGNATURE(${name})\n")
  endforeach()
endforeach()

# The public structures' layouts, and the values of the public enumerators,
# which a host compiles into its own code: each value as the size of an
# array, so that a changed value shows as a changed type.
set(abi_headers
  "${PROJECT_SOURCE_DIR}/include/zunvek_elem.h"
  "${PROJECT_SOURCE_DIR}/include/zunvek_kernel.h")
string(APPEND abi_source "\n#define ZUNVEK_LAYOUT(type) \\\n"
       "  extern \"C\" { __attribute__((visibility(\"default\"))) type zunvek_layout_##type; }\n"
       "#define ZUNVEK_VALUE(name) \\\n"
       "  static_assert(name >= 0, \"a non-negative enumerator\"); \\\n"
       "  extern \"C\" { __attribute__((visibility(\"default\"))) char zunvek_value_##name[name + 1]; }\n\n")
foreach(header IN LISTS abi_headers)
  file(STRINGS "${header}" structs REGEX "^struct [A-Za-z_][A-Za-z0-9_]* {")
  foreach(line IN LISTS structs)
    string(REGEX REPLACE "^struct ([A-Za-z_][A-Za-z0-9_]*) {.*$" "\\1" type "${line}")
    string(APPEND abi_source "ZUNVEK_LAYOUT(${type})\n")
  endforeach()
  file(STRINGS "${header}" values REGEX "^[ \t]*[A-Z][A-Z0-9_]*[ \t]*=[ \t]*[0-9]+")
  foreach(line IN LISTS values)
    string(REGEX REPLACE "^[ \t]*([A-Z][A-Z0-9_]*)[ \t]*=.*$" "\\1" name "${line}")
    string(APPEND abi_source "ZUNVEK_VALUE(${name})\n")
  endforeach()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${abi_headers})
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/abi/abi_signatures.cpp"
     CONTENT "${abi_source}" @ONLY)

add_library(zunvek_abi_signatures SHARED "${PROJECT_BINARY_DIR}/abi/abi_signatures.cpp")
zunvek_target_flags(zunvek_abi_signatures)
target_link_libraries(zunvek_abi_signatures PRIVATE ZUNVekElemShared ZUNVEKMathKernel)
