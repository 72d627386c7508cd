# The engine's limits on one EXECUTE BLOCK, measured: `build/bench/block_limits [host:]FOLDER`, not run by ctest.
add_executable(block_limits ${CMAKE_CURRENT_LIST_DIR}/block_limits.cpp)
target_link_libraries(block_limits PRIVATE halvoris_dbclient)
