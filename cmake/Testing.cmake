# Test helpers: every test binary is a GoogleTest program registered with ctest.

if(KXW_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
endif()

# Room for tests that mostly wait. scripts/test.sh runs ctest with a "cpu" resource of two
# slots a core: a case that keeps a core busy takes both, one of the programs below, whose
# cases mostly wait (for downloads on 127.0.0.1, timers, child processes: scripts/ci_timing.sh
# shows each case's processor time beside its wall-clock time), takes one, so that waiting
# cases run beside the others. Without a resource spec (a developer's own ctest -j) these
# weights are ignored and each test counts as one job. The end-to-end programs wait too, but
# in bursts they start a browser engine, the reader and the stand-in at once: beside other
# busy tests their pages and spreads came minutes late, so they count as busy.
set(KXW_CPU_SLOTS_PER_CORE 2)
set(KXW_WAITING_TEST_PROGRAMS
  swarmlet_tests bt_tests httpftp_tests fetchwell_logic_tests fetchwell_host_tests)

# The cores this process may run on (fewer than the machine's when pinned with taskset).
function(kxw_usable_cores out)
  execute_process(COMMAND nproc OUTPUT_VARIABLE cores OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed)
  if(failed OR NOT cores MATCHES "^[0-9]+$")
    cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  endif()
  set(${out} ${cores} PARENT_SCOPE)
endfunction()

# kxw_add_test(NAME name SOURCES ... LIBRARIES ... [ENVIRONMENT ...] [SERIAL_CASES ...])
# Builds one test program and registers its cases with ctest. Each case runs in its own
# process with a private HOME, runtime folder, registry file and temporary folder, so that
# tests never touch each other or the user's files. SERIAL_CASES names cases (Suite.Case)
# whose timing depends on peers answering promptly: ctest runs them with no other test beside.
function(kxw_add_test)
  if(NOT KXW_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBRARIES;ENVIRONMENT;SERIAL_CASES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBRARIES} kxw_testsupport GTest::gtest GTest::gtest_main)
  # intercept_tls_get_addr=0: the leak check's record of dynamic thread-local blocks can hold a
  # stale entry once modules with thread-locals were loaded at run time, and its thread walk at
  # exit then crashes ("Tracer caught signal 11") although nothing leaked.
  set(env
      "KXW_STAGE_DIR=${KXW_STAGE_DIR}"
      "KXW_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      "QT_QPA_PLATFORM=offscreen"
      "ASAN_OPTIONS=detect_leaks=1:new_delete_type_mismatch=0:intercept_tls_get_addr=0"
      "UBSAN_OPTIONS=print_stacktrace=1"
      ${T_ENVIRONMENT})
  # The discovered cases get their environment from a file that ctest includes after
  # discovery: passing a list through gtest_discover_tests' PROPERTIES would keep only its
  # first entry.
  set(env_file "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_environment.cmake")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${T_NAME}_cases
    PROPERTIES TIMEOUT 300)
  set(cpu_slots ${KXW_CPU_SLOTS_PER_CORE})
  if(T_NAME IN_LIST KXW_WAITING_TEST_PROGRAMS)
    set(cpu_slots 1)
  endif()
  file(WRITE "${env_file}"
    "set_tests_properties(\${${T_NAME}_cases} PROPERTIES ENVIRONMENT \"${env}\"\n"
    "  RESOURCE_GROUPS \"cpu:${cpu_slots}\")\n")
  if(T_SERIAL_CASES)
    file(APPEND "${env_file}" "set_tests_properties(${T_SERIAL_CASES} PROPERTIES RUN_SERIAL TRUE)\n")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_file}")
endfunction()
