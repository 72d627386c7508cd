# Throw-away embedded Firebird databases for tests.
add_library(halvoris_testkit_firebird STATIC ${CMAKE_CURRENT_LIST_DIR}/firebird_fixture.cpp)
target_link_libraries(halvoris_testkit_firebird PUBLIC halvoris_dbclient halvoris_testkit_platform)
