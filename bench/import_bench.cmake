# The import against a plain insert loop over the client layer: `./run bench-import`, not run by ctest.
add_executable(bench_import ${CMAKE_CURRENT_LIST_DIR}/import_bench.cpp)
target_link_libraries(bench_import PRIVATE halvoris_import halvoris_testkit_firebird halvoris_testkit_demo_report
                                           ${CMAKE_DL_LIBS})
# The old servers' lines go through the stand-in client library, which counts the requests.
if(TARGET halvoris_old_server_client)
  add_dependencies(bench_import halvoris_old_server_client)
  target_compile_definitions(bench_import PRIVATE HALVORIS_OLD_SERVER_CLIENT="${HALVORIS_OLD_SERVER_CLIENT}")
endif()
