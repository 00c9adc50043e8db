# Runs one console script headless on a fresh data folder and checks its exit status.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${BIN} --headless --fresh --data-dir ${WORK} --exec ${SCRIPT}
  RESULT_VARIABLE status)
if(NOT status STREQUAL "${EXPECTED}")
  message(FATAL_ERROR "${SCRIPT}: exit status ${status}, expected ${EXPECTED}")
endif()
