# The report name rule, on every platform.
add_executable(report_name_tests ${CMAKE_CURRENT_LIST_DIR}/report_name_test.cpp)
target_link_libraries(report_name_tests PRIVATE halvoris_app_core GTest::gtest_main)
gtest_discover_tests(report_name_tests)
