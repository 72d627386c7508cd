# The window on Windows: a native Win32 window over the form's handlers, and `halvoris.exe`
# (GUI subsystem) with its icon, version and manifest.
if(NOT WIN32)
  return()
endif()
enable_language(RC)

add_library(halvoris_window_win32 STATIC
  ${CMAKE_CURRENT_LIST_DIR}/dialogs_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_win32.cpp
)
target_link_libraries(halvoris_window_win32 PUBLIC halvoris_form comctl32 comdlg32 imm32 gdi32 user32)

add_executable(halvoris WIN32 ${CMAKE_CURRENT_LIST_DIR}/halvoris_win32.cpp ${CMAKE_CURRENT_LIST_DIR}/halvoris_win32.rc)
target_link_libraries(halvoris PRIVATE halvoris_window_win32 shell32)
# The version, for --version and the version resource.
target_compile_definitions(halvoris PRIVATE HALVORIS_VERSION="${PROJECT_VERSION}"
                                            HALVORIS_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
                                            HALVORIS_VERSION_MINOR=${PROJECT_VERSION_MINOR}
                                            HALVORIS_VERSION_PATCH=${PROJECT_VERSION_PATCH})
