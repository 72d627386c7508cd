# The window's logic without a window toolkit: the form's handlers over a recording window, and
# the window program's start-up over a recording toolkit. They need the database's client
# library, which no Windows test machine here has.
if(WIN32)
  return()
endif()
add_library(halvoris_form_testmain STATIC ${CMAKE_CURRENT_LIST_DIR}/form_test_main.cpp)
target_link_libraries(halvoris_form_testmain PUBLIC halvoris_common halvoris_testkit_firebird GTest::gtest)

add_executable(form_tests ${CMAKE_CURRENT_LIST_DIR}/form_handlers_test.cpp)
target_link_libraries(form_tests PRIVATE halvoris_form halvoris_form_testmain halvoris_testkit_support)
gtest_discover_tests(form_tests)

# The buttons on real embedded databases. An import unpacks into the program's work folder
# beside the test executable, so these tests take turns.
add_executable(form_import_tests ${CMAKE_CURRENT_LIST_DIR}/form_import_test.cpp)
target_link_libraries(form_import_tests PRIVATE halvoris_form halvoris_form_testmain halvoris_testkit_support
                                                halvoris_testkit_demo_report)
gtest_discover_tests(form_import_tests PROPERTIES LABELS database RESOURCE_LOCK halvoris_work_folder)

add_executable(window_startup_tests ${CMAKE_CURRENT_LIST_DIR}/window_startup_test.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/form_test_main.cpp)
target_compile_definitions(window_startup_tests PRIVATE HALVORIS_TEST_STARTUP)
target_link_libraries(window_startup_tests PRIVATE halvoris_form halvoris_testkit_firebird GTest::gtest)
gtest_discover_tests(window_startup_tests)
