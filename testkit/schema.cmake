# Database schema of each kind, demo rows, and an isql runner: shared by tests and the demo.
add_library(halvoris_testkit_schema STATIC
  ${CMAKE_CURRENT_LIST_DIR}/schema.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demo_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/isql.cpp
)
target_link_libraries(halvoris_testkit_schema PUBLIC halvoris_common halvoris_testkit_platform)

# Creates a demo database of a kind, for the demo script and for trying the tool by hand.
add_executable(halvoris-demo-db ${CMAKE_CURRENT_LIST_DIR}/demo_db_main.cpp)
target_link_libraries(halvoris-demo-db PRIVATE halvoris_testkit_schema)
