# `halvoris-cli dump`: prints table files and reports.
add_library(halvoris_cli_dump STATIC ${CMAKE_CURRENT_LIST_DIR}/cli/dump_command.cpp)
target_link_libraries(halvoris_cli_dump PUBLIC halvoris_tablefile PRIVATE halvoris_report nlohmann_json::nlohmann_json)
