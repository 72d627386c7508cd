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
target_link_libraries(common_tests PRIVATE halvoris_common halvoris_testkit_platform halvoris_testkit_support
                                           GTest::gtest_main)
add_executable(mutex_holder ${CMAKE_CURRENT_LIST_DIR}/mutex_holder.cpp)
target_link_libraries(mutex_holder PRIVATE halvoris_common)
target_compile_definitions(common_tests PRIVATE HALVORIS_MUTEX_HOLDER="$<TARGET_FILE_NAME:mutex_holder>")
add_dependencies(common_tests mutex_holder)
# On Windows the registry and the named mutexes are the session's own: these tests take turns there.
if(WIN32)
  gtest_discover_tests(common_tests PROPERTIES RESOURCE_LOCK windows_session)
else()
  gtest_discover_tests(common_tests)
endif()
