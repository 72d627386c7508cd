# Small helpers of tests: a registry file of their own, a recording Dialogs.
add_library(halvoris_testkit_support STATIC ${CMAKE_CURRENT_LIST_DIR}/temp_registry.cpp)
target_link_libraries(halvoris_testkit_support PUBLIC halvoris_common)
