include_guard(GLOBAL)
# The Win32 window under Wine on an X display (label `display`): a GoogleTest program that creates
# the window and drives it with window messages, the dialogs recorded. Beside it, in a folder of
# its own, a stand-in client library that fails every call, for the data module to load.
if(NOT WIN32)
  return()
endif()
set(win32_window_dir ${CMAKE_CURRENT_BINARY_DIR}/win32-window)

add_library(halvoris_stub_client SHARED ${CMAKE_CURRENT_LIST_DIR}/stub_client_win32.cpp)
target_include_directories(halvoris_stub_client PRIVATE ${FIREBIRD_INCLUDE_DIR})
# Found by its Windows name beside the test program; stdcall names undecorated, as gds32.dll has them.
set_target_properties(halvoris_stub_client PROPERTIES OUTPUT_NAME gds32 PREFIX "" RUNTIME_OUTPUT_DIRECTORY
                                                      ${win32_window_dir})
target_link_options(halvoris_stub_client PRIVATE -static -Wl,--kill-at)

enable_language(RC)
# With the program's resources: its icon and its manifest (common controls 6, DPI awareness).
add_executable(window_win32_tests ${CMAKE_CURRENT_LIST_DIR}/window_win32_test.cpp
                                  ${CMAKE_SOURCE_DIR}/app/halvoris_win32.rc)
target_link_libraries(window_win32_tests PRIVATE halvoris_window_win32 GTest::gtest_main)
set_target_properties(window_win32_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${win32_window_dir})
add_dependencies(window_win32_tests halvoris_stub_client halvoris)
target_compile_definitions(window_win32_tests PRIVATE HALVORIS_WINDOW_PROGRAM="$<TARGET_FILE:halvoris>")

# Wine draws with the fonts of the machine: "宋体" is mapped to WenQuanYi Zen Hei in the prefix
# before the window's tests run.
add_test(NAME win32_window_font
         COMMAND ${HALVORIS_WINE} reg add "HKCU\\Software\\Wine\\Fonts\\Replacements" /v "宋体" /d
                 "WenQuanYi Zen Hei" /f)
set_tests_properties(win32_window_font PROPERTIES FIXTURES_SETUP win32_font LABELS display)
gtest_discover_tests(window_win32_tests DISCOVERY_MODE PRE_TEST
                     PROPERTIES LABELS display FIXTURES_REQUIRED win32_font RESOURCE_LOCK "registry;named_mutexes")
