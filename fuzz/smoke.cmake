# Runs FUZZER on RUNS inputs, from the seed corpus SEEDS on, of at most MAX_LEN bytes, its random
# choices made from a fixed seed.
# libFuzzer writes new inputs into the first corpus directory it is given, so that is a fresh
# scratch directory and the seeds come second, read only; crash files go to the scratch directory
# too.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/corpus)
execute_process(
  COMMAND ${FUZZER} -runs=${RUNS} -seed=1 -max_len=${MAX_LEN} -print_final_stats=1
          -artifact_prefix=${SCRATCH}/ ${SCRATCH}/corpus ${SEEDS}
  WORKING_DIRECTORY ${SCRATCH}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${status}); see the crash input in ${SCRATCH}")
endif()
