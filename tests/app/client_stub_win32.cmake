# Windows: a stand-in client library that fails every call, for the data module to load where no
# Windows client library exists. Its own folder keeps other test programs from finding it.
if(NOT WIN32)
  return()
endif()
set(win32_window_dir ${CMAKE_CURRENT_BINARY_DIR}/win32-window)
# Its path as a Windows program names it (Wine's drive Z: is the root), for HALVORIS_FBCLIENT.
string(REPLACE "/" "\\" stub_client_path "Z:${win32_window_dir}/gds32.dll")

add_library(halvoris_stub_client SHARED ${CMAKE_CURRENT_LIST_DIR}/stub_client_win32.cpp)
target_include_directories(halvoris_stub_client PRIVATE ${FIREBIRD_INCLUDE_DIR})
# Found by its Windows name beside a program; stdcall names undecorated, as gds32.dll has them.
set_target_properties(halvoris_stub_client PROPERTIES OUTPUT_NAME gds32 PREFIX "" RUNTIME_OUTPUT_DIRECTORY
                                                      ${win32_window_dir})
target_link_options(halvoris_stub_client PRIVATE -static -Wl,--kill-at)
