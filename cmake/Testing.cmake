# Test helpers: every test binary is a GoogleTest program registered with ctest.

if(KXW_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
endif()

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
  file(WRITE "${env_file}"
    "set_tests_properties(\${${T_NAME}_cases} PROPERTIES ENVIRONMENT \"${env}\")\n")
  if(T_SERIAL_CASES)
    file(APPEND "${env_file}" "set_tests_properties(${T_SERIAL_CASES} PROPERTIES RUN_SERIAL TRUE)\n")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_file}")
endfunction()
