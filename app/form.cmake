# The main window's handlers and the window program's start-up, for every window toolkit.
add_library(halvoris_form STATIC
  ${CMAKE_CURRENT_LIST_DIR}/form_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_startup.cpp
)
target_link_libraries(halvoris_form PUBLIC halvoris_app_core)
