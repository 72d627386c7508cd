# The command line's output bytes, as a child process on every platform; no database.
add_executable(cli_console_tests ${CMAKE_CURRENT_LIST_DIR}/cli_console_test.cpp)
target_link_libraries(cli_console_tests PRIVATE halvoris_cli_dump halvoris_common halvoris_testkit_platform
                                                halvoris_testkit_report GTest::gtest_main)
target_compile_definitions(cli_console_tests PRIVATE HALVORIS_CLI_NAME="$<TARGET_FILE_NAME:halvoris-cli>"
                                                     HALVORIS_TESTDATA_DIR="${HALVORIS_TESTDATA_DIR}")
add_dependencies(cli_console_tests halvoris-cli)
if(WIN32)
  # The editions' mutexes are the session's own there.
  gtest_discover_tests(cli_console_tests PROPERTIES RESOURCE_LOCK windows_session)
else()
  gtest_discover_tests(cli_console_tests)
endif()

if(WIN32)
  # On a console, through Wine's own (a terminal given by `script`).
  add_test(NAME cli_on_a_console COMMAND ${CMAKE_CURRENT_LIST_DIR}/console_test.sh $<TARGET_FILE:halvoris-cli>)
  set_tests_properties(cli_on_a_console PROPERTIES TIMEOUT 120)
endif()
