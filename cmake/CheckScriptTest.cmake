# The shared step of the build checks' tests: runs CHECK (a cmake -P script) with the arguments
# in CHECK_ARGS and fails unless it refuses (expect_failure TRUE) or passes as expected; the
# check's errors are left in last_errors.
function(run_check expect_failure what)
  execute_process(COMMAND ${CMAKE_COMMAND} ${CHECK_ARGS} -P ${CHECK}
    RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
  if(expect_failure AND result EQUAL 0)
    message(FATAL_ERROR "The check passed ${what}")
  elseif(NOT expect_failure AND NOT result EQUAL 0)
    message(FATAL_ERROR "The check refused ${what}:\n${errors}")
  endif()
  set(last_errors "${errors}" PARENT_SCOPE)
endfunction()
