# The schema and demo data of each kind, checked in real embedded databases built with isql-fb. Not
# in the Windows build: isql has no Windows build here, and the schemas are the same text on both.
if(WIN32)
  return()
endif()
add_executable(schema_test ${CMAKE_CURRENT_LIST_DIR}/schema_test.cpp)
target_link_libraries(schema_test PRIVATE halvoris_testkit_schema GTest::gtest_main)
gtest_discover_tests(schema_test PROPERTIES LABELS database)
