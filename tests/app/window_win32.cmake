# The Win32 window under Wine on an X display (label `display`): a GoogleTest program that creates
# the window and drives it with window messages, the dialogs recorded. It sits beside the
# stand-in client library (client_stub_win32.cmake), which the data module loads.
if(NOT WIN32)
  return()
endif()

enable_language(RC)
# With the program's resources: its icon and its manifest (common controls 6, DPI awareness).
add_executable(window_win32_tests ${CMAKE_CURRENT_LIST_DIR}/window_win32_test.cpp
                                  ${CMAKE_SOURCE_DIR}/app/halvoris_win32.rc)
target_link_libraries(window_win32_tests PRIVATE halvoris_window_win32 halvoris_testkit_firebird
                                                 halvoris_testkit_demo_report halvoris_testkit_platform version
                                                 GTest::gtest_main)
set_target_properties(window_win32_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${win32_window_dir})
add_dependencies(window_win32_tests halvoris_stub_client halvoris)
target_compile_definitions(window_win32_tests PRIVATE HALVORIS_WINDOW_PROGRAM="$<TARGET_FILE:halvoris>"
                                                      HALVORIS_VERSION="${PROJECT_VERSION}")

# Wine draws with the fonts of the machine: "宋体" is mapped to WenQuanYi Zen Hei Sharp, whose
# embedded bitmaps draw every stroke at 12 px (the outline face at that size loses some), in the prefix
# before the window's tests run.
add_test(NAME win32_window_font
         COMMAND ${HALVORIS_WINE} reg add "HKCU\\Software\\Wine\\Fonts\\Replacements" /v "宋体" /d
                 "WenQuanYi Zen Hei Sharp" /f)
set_tests_properties(win32_window_font PROPERTIES FIXTURES_SETUP win32_font LABELS display)
gtest_discover_tests(window_win32_tests DISCOVERY_MODE PRE_TEST
                     PROPERTIES LABELS display FIXTURES_REQUIRED win32_font RESOURCE_LOCK windows_session)
