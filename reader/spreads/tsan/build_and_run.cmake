# Configures and builds the ThreadSanitizer project, then runs its tests with the
# suppressions for DjVuLibre, which is not built with ThreadSanitizer. Neither is Qt, whose
# image conversions run on its own pooled threads and lock with futexes the tool cannot
# see: the memory calls made inside such libraries are not checked
# (ignore_noninstrumented_modules); every access made by our code is.
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... [-DGENERATOR=...] -P build_and_run.cmake
if(NOT GENERATOR)
  set(GENERATOR "Ninja")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G ${GENERATOR}
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring the ThreadSanitizer build failed")
endif()
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} -j ${cores}
  RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building the ThreadSanitizer tests failed")
endif()
set(ENV{TSAN_OPTIONS}
    "suppressions=${SOURCE_DIR}/djvulibre.supp ignore_noninstrumented_modules=1 halt_on_error=1 second_deadlock_stack=1 exitcode=66")
execute_process(
  COMMAND ${BINARY_DIR}/pagrin_spreads_tsan_tests
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ThreadSanitizer tests failed: ${result}")
endif()
