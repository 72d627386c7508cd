# Benchmark of the table-file reader (not run by CTest): ./run bench-tablefile
add_executable(bench_tablefile ${CMAKE_CURRENT_LIST_DIR}/tablefile_bench.cpp)
target_link_libraries(bench_tablefile PRIVATE halvoris_tablefile halvoris_testkit_tablefile)
