# ZIP report files for tests and the demo.
add_library(halvoris_testkit_report STATIC ${CMAKE_CURRENT_LIST_DIR}/report_builder.cpp)
target_link_libraries(halvoris_testkit_report PUBLIC halvoris_common PRIVATE PkgConfig::LIBZIP)
