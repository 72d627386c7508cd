# Folder clearing.
add_executable(halvoris_folders_tests ${CMAKE_CURRENT_LIST_DIR}/folders_test.cpp)
target_link_libraries(halvoris_folders_tests PRIVATE halvoris_common GTest::gtest_main)
gtest_discover_tests(halvoris_folders_tests)
