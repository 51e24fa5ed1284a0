# groff reports warnings on standard error but still exits 0: fail on any.
execute_process(COMMAND "${GROFF}" -k -Tutf8 -man -ww -z "${PAGE}"
  ERROR_VARIABLE warnings RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff on ${PAGE}:\n${warnings}")
endif()
