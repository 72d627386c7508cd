# The import against a plain insert loop over the client layer: `./run bench-import`, not run by ctest.
add_executable(bench_import ${CMAKE_CURRENT_LIST_DIR}/import_bench.cpp)
target_link_libraries(bench_import PRIVATE halvoris_import halvoris_testkit_firebird halvoris_testkit_demo_report)
