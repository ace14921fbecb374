# Flags every target of the project gets. Results must follow the stated
# operand order bit for bit whatever the host's flags: no contraction into
# fused multiply-add, no fast-math reassociation.
function(zunvek_target_flags target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-ffp-contract=off -fno-fast-math -Wall -Wextra>
    $<$<COMPILE_LANG_AND_ID:C,GNU,Clang>:-ffp-contract=off -fno-fast-math -Wall -Wextra>
    $<$<COMPILE_LANG_AND_ID:Fortran,GNU>:-ffp-contract=off -std=f2018 -Wall -Wextra -Wno-compare-reals>
    $<$<BOOL:${ZUNVEK_WERROR}>:-Werror>)
  if(ZUNVEK_STDLIB_ASSERTIONS)
    target_compile_definitions(${target} PRIVATE _GLIBCXX_ASSERTIONS)
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "SHARED_LIBRARY")
    set_target_properties(${target} PROPERTIES
      C_VISIBILITY_PRESET hidden
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
  endif()
endfunction()
