# The window's logic without a window toolkit: the form's handlers over a recording window, and
# the window program's start-up over a recording toolkit. On Windows the data module loads the
# stand-in client library (client_stub_win32.cmake), and the registry and the named mutexes are
# the session's own, so these tests take turns there.
if(WIN32)
  set(form_test_properties ENVIRONMENT "HALVORIS_FBCLIENT=${stub_client_path}" RESOURCE_LOCK windows_session)
  set(form_test_firebird)
else()
  set(form_test_properties)
  set(form_test_firebird halvoris_testkit_firebird)
endif()

add_library(halvoris_form_testmain STATIC ${CMAKE_CURRENT_LIST_DIR}/form_test_main.cpp)
target_link_libraries(halvoris_form_testmain PUBLIC halvoris_common halvoris_testkit_platform ${form_test_firebird}
                                                    GTest::gtest)

add_executable(form_tests ${CMAKE_CURRENT_LIST_DIR}/form_handlers_test.cpp)
target_link_libraries(form_tests PRIVATE halvoris_form halvoris_form_testmain halvoris_testkit_support)
gtest_discover_tests(form_tests PROPERTIES ${form_test_properties})

add_executable(window_startup_tests ${CMAKE_CURRENT_LIST_DIR}/window_startup_test.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/form_test_main.cpp)
target_compile_definitions(window_startup_tests PRIVATE HALVORIS_TEST_STARTUP)
target_link_libraries(window_startup_tests PRIVATE halvoris_form halvoris_testkit_platform ${form_test_firebird}
                                                   GTest::gtest)
gtest_discover_tests(window_startup_tests PROPERTIES ${form_test_properties})

# The buttons on real embedded databases (on Windows through the stand-in client library that the
# test environment names, and in the session's registry, so in turns with the tests above). An
# import unpacks into the program's work folder beside the test executable, so these tests take
# turns.
if(WIN32)
  set(form_import_lock windows_session)  # the tests of the session's registry and work folder, in turns
else()
  set(form_import_lock halvoris_work_folder)
endif()
add_executable(form_import_tests ${CMAKE_CURRENT_LIST_DIR}/form_import_test.cpp)
target_link_libraries(form_import_tests PRIVATE halvoris_form halvoris_form_testmain halvoris_testkit_support
                                                halvoris_testkit_demo_report halvoris_testkit_firebird)
gtest_discover_tests(form_import_tests PROPERTIES LABELS database RESOURCE_LOCK ${form_import_lock})
