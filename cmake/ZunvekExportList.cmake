# Names of a linker version script's global section, in file order: the
# export lists are read by the ABI gate and by the Windows table check.
function(zunvek_listed_names script out)
  file(STRINGS "${script}" lines REGEX "^[ \t]*[A-Za-z_][A-Za-z0-9_]*;[ \t]*$")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*([A-Za-z_][A-Za-z0-9_]*);.*$" "\\1" name "${line}")
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
