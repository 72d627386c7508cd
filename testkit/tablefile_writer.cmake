# Builder of binary table files for tests, the benchmark and the demo: the product's writer.
add_library(halvoris_testkit_tablefile INTERFACE)
target_link_libraries(halvoris_testkit_tablefile INTERFACE halvoris_tablefile halvoris_common)
