# The command line.
add_executable(halvoris-cli
  ${CMAKE_CURRENT_LIST_DIR}/cli_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cli_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_dialogs.cpp
)
target_link_libraries(halvoris-cli PRIVATE halvoris_import halvoris_cli_dump)
