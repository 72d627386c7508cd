# Builder of binary table files for tests, the benchmark and the demo.
add_library(halvoris_testkit_tablefile STATIC ${CMAKE_CURRENT_LIST_DIR}/tablefile_writer.cpp)
target_link_libraries(halvoris_testkit_tablefile PUBLIC halvoris_tablefile halvoris_common)
