# The window: the main form, its controls and the application object, and the `halvoris` program.
if(HALVORIS_GUI AND NOT WIN32)
  add_library(halvoris_window STATIC
    ${CMAKE_CURRENT_LIST_DIR}/application.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filename_edit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form_controls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/input_methods.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt_dialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/runtime_folder_posix.cpp
    ${CMAKE_CURRENT_LIST_DIR}/runtime_folder_win32.cpp
  )
  target_link_libraries(halvoris_window PUBLIC halvoris_form Qt6::Widgets)

  add_executable(halvoris ${CMAKE_CURRENT_LIST_DIR}/halvoris.cpp)
  target_link_libraries(halvoris PRIVATE halvoris_window)
  target_compile_definitions(halvoris PRIVATE HALVORIS_VERSION="${PROJECT_VERSION}")
endif()
