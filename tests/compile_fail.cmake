# Runs the compiler on SRC and passes when compilation fails with the message named on its first line.
file(STRINGS ${SRC} first LIMIT_COUNT 1)
string(REGEX REPLACE "^// error: " "" expected "${first}")
execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${INC} ${SRC}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "${SRC} compiled, but must not")
endif()
string(FIND "${err}" "${expected}" pos)
if(pos EQUAL -1)
  message(FATAL_ERROR "compiler message lacks '${expected}':\n${err}")
endif()
