# Builds the spread workers' tests and the reading view's tests with ThreadSanitizer in a
# tree of their own (the test build uses AddressSanitizer), from the project's own targets,
# then runs their cases through ctest with the suppressions for what lies outside our code.
# DjVuLibre and Qt are not built with ThreadSanitizer: Qt's image conversions run on its own
# pooled threads and its locks and queued calls use futexes the tool cannot see, so the
# memory calls made inside such libraries are not checked (ignore_noninstrumented_modules);
# every access made by our code is. At most JOBS compilers and cases run at once.
#   cmake -DSOURCE_DIR=<project> -DBINARY_DIR=... -DJOBS=n [-DGENERATOR=...] -P build_and_run.cmake
if(NOT GENERATOR)
  set(GENERATOR "Ninja")
endif()
if(NOT JOBS)
  set(JOBS 1)
endif()
set(suppressions "${CMAKE_CURRENT_LIST_DIR}/djvulibre.supp")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G ${GENERATOR}
          -DCMAKE_BUILD_TYPE=Debug -DKXW_SANITIZE_THREAD=ON -DKXW_TESTS=ON
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring the ThreadSanitizer build failed")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} -j ${JOBS}
          --target pagrin_spreads_tests pagrin_view_tests
  RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building the ThreadSanitizer tests failed")
endif()
set(ENV{TSAN_OPTIONS}
    "suppressions=${suppressions} ignore_noninstrumented_modules=1 halt_on_error=1 second_deadlock_stack=1 exitcode=66")
execute_process(
  COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${BINARY_DIR} -j ${JOBS} --output-on-failure
          -R "^(SchedulerTest|ViewTest)\\."
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ThreadSanitizer tests failed: ${result}")
endif()
