# The command line, run as a child process with an environment of the test's own.
if(WIN32)
  return()  # every case but the usage cases needs a database
endif()
add_executable(cli_tests ${CMAKE_CURRENT_LIST_DIR}/cli_test.cpp)
target_link_libraries(cli_tests PRIVATE halvoris_common halvoris_dbclient halvoris_testkit_firebird
                                        halvoris_testkit_demo_report halvoris_testkit_support GTest::gtest_main)
target_include_directories(cli_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/data/server)
target_compile_definitions(cli_tests PRIVATE HALVORIS_CLI_PATH="$<TARGET_FILE:halvoris-cli>")
add_dependencies(cli_tests halvoris-cli)
gtest_discover_tests(cli_tests TEST_FILTER "-*CliServerPaths*" PROPERTIES LABELS database)
# The cases through the server run in the server group, which starts it.
gtest_discover_tests(cli_tests TEST_FILTER "*CliServerPaths*" DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS server FIXTURES_REQUIRED firebird_server RUN_SERIAL TRUE)
