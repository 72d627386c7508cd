# What the window and the command line share: the import button's road.
add_library(halvoris_app_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/import_road.cpp
)
target_link_libraries(halvoris_app_core PUBLIC halvoris_import)

# The command line.
add_executable(halvoris-cli
  ${CMAKE_CURRENT_LIST_DIR}/cli_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cli_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_posix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_win32.cpp
)
target_link_libraries(halvoris-cli PRIVATE halvoris_app_core halvoris_cli_dump)
target_compile_definitions(halvoris-cli PRIVATE HALVORIS_VERSION="${PROJECT_VERSION}")
