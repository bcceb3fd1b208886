# Runs the generator once more and compares its output with the build's copy:
# the art must come out byte for byte the same on every run.
execute_process(COMMAND ${GENERATOR} --out ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ghost art generator failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${REFERENCE} ${OUT} RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "a second run of the ghost art generator wrote different bytes")
endif()
