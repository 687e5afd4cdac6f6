# corvane_add_test(NAME name SOURCES ... [LIBS ...] [SERVER] [TIMEOUT seconds])
# Builds a GoogleTest executable and registers it with ctest as one test. On Windows
# targets ctest runs it through wine64 (the cross-compiling emulator). SERVER makes the
# test depend on the scenario server and tells it where to find the server's port. The
# program's main runs the tests under a watchdog (tests/support/TestMain.cpp) that fails a
# test still running after CORVANE_TEST_WATCHDOG seconds, naming it.
function(corvane_add_test)
  cmake_parse_arguments(T "SERVER" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} corvane_test_main)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  # A clean clone has no times of earlier runs: ctest starts the tests with the longest limits
  # first, so that the long ones do not start last.
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} COST ${T_TIMEOUT})
  if(T_SERVER)
    target_link_libraries(${T_NAME} PRIVATE corvane_test_support)
    set_tests_properties(${T_NAME} PROPERTIES
      FIXTURES_REQUIRED scenario_server
      ENVIRONMENT "CORVANE_SERVER_FILE=${CMAKE_BINARY_DIR}/scenario-server/port")
  endif()
endfunction()
