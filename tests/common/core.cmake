add_executable(common_tests
  ${CMAKE_CURRENT_LIST_DIR}/kinds_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formats_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/named_mutex_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_value_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_folders_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sha256_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/process_locale_test.cpp
)
target_link_libraries(common_tests PRIVATE halvoris_common GTest::gtest_main)
gtest_discover_tests(common_tests)
