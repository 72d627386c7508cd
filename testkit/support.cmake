# What tests need of the platform: environment, temporary folders, child processes.
add_library(halvoris_testkit_platform STATIC ${CMAKE_CURRENT_LIST_DIR}/platform_${HALVORIS_PLATFORM}.cpp)
target_link_libraries(halvoris_testkit_platform PUBLIC halvoris_common)

# Small helpers of tests: a registry of their own, a recording Dialogs.
add_library(halvoris_testkit_support STATIC ${CMAKE_CURRENT_LIST_DIR}/temp_registry.cpp
                                            ${CMAKE_CURRENT_LIST_DIR}/temp_registry_${HALVORIS_PLATFORM}.cpp)
target_link_libraries(halvoris_testkit_support PUBLIC halvoris_common halvoris_testkit_platform)

# Reports built from the kinds' table definitions and demo rows.
add_library(halvoris_testkit_demo_report STATIC ${CMAKE_CURRENT_LIST_DIR}/demo_report.cpp)
target_link_libraries(halvoris_testkit_demo_report PUBLIC halvoris_testkit_schema halvoris_testkit_tablefile
                                                          halvoris_testkit_report)

# Writes a demo report of a kind, for the demo script and for trying the tool by hand.
add_executable(halvoris-demo-report ${CMAKE_CURRENT_LIST_DIR}/demo_report_main.cpp)
target_link_libraries(halvoris-demo-report PRIVATE halvoris_testkit_demo_report)
