# Commands run by the project's scripts (cmake -P): a command that fails
# stops the script with its exit status, its command line and what it said.
#
#   include(<this file>)
#   zunvek_run(<command> [<argument>...])
#       runs the command; its output (standard output and error together)
#       is shown only when it fails
#   zunvek_output_of(<variable> <command> [<argument>...])
#       the command's standard output (its error output is shown, with the
#       standard output, only when it fails)

function(zunvek_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "failed (${result}): ${shown}\n${output}")
  endif()
endfunction()

function(zunvek_output_of out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "failed (${result}): ${shown}\n${output}\n${error}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()
