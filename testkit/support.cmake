# What tests need of the platform: environment, temporary folders, child processes.
add_library(halvoris_testkit_platform STATIC ${CMAKE_CURRENT_LIST_DIR}/platform_${HALVORIS_PLATFORM}.cpp)
target_link_libraries(halvoris_testkit_platform PUBLIC halvoris_common)

# Small helpers of tests: a registry of their own, a recording Dialogs.
add_library(halvoris_testkit_support STATIC ${CMAKE_CURRENT_LIST_DIR}/temp_registry.cpp
                                            ${CMAKE_CURRENT_LIST_DIR}/temp_registry_${HALVORIS_PLATFORM}.cpp)
target_link_libraries(halvoris_testkit_support PUBLIC halvoris_common halvoris_testkit_platform)

# Reports built from the kinds' table definitions and demo rows.
add_library(halvoris_testkit_demo_report STATIC ${CMAKE_CURRENT_LIST_DIR}/demo_report.cpp)
target_link_libraries(halvoris_testkit_demo_report PUBLIC halvoris_testkit_schema halvoris_testkit_tablefile
                                                          halvoris_testkit_report)

# Writes a demo report of a kind, for the demo script and for trying the tool by hand.
add_executable(halvoris-demo-report ${CMAKE_CURRENT_LIST_DIR}/demo_report_main.cpp)
target_link_libraries(halvoris-demo-report PRIVATE halvoris_testkit_demo_report)

# Writes that fail as a full or failing disk does (write_faults.h): a library preloaded into a real
# process (Linux only), and its control for tests. halvoris_write_fault_tests(<target> ...) discovers a
# target's tests (arguments as gtest_discover_tests) with the library preloaded into them.
add_library(halvoris_testkit_write_faults STATIC ${CMAKE_CURRENT_LIST_DIR}/write_faults_${HALVORIS_PLATFORM}.cpp)
target_link_libraries(halvoris_testkit_write_faults PUBLIC halvoris_testkit_platform PRIVATE ${CMAKE_DL_LIBS})
if(UNIX AND NOT APPLE)
  add_library(halvoris_write_faults MODULE ${CMAKE_CURRENT_LIST_DIR}/write_faults.cpp)
  target_link_libraries(halvoris_write_faults PRIVATE ${CMAKE_DL_LIBS})
  # Preloaded ahead of everything: the sanitizers' runtime, which wants to come first, is not in it.
  target_compile_options(halvoris_write_faults PRIVATE -fno-sanitize=all)
  target_link_options(halvoris_write_faults PRIVATE -fno-sanitize=all)
  add_dependencies(halvoris_testkit_write_faults halvoris_write_faults)
  # A child preloaded with it under the sanitizers would abort at start: there writeFaultsLibrary() is
  # empty and its tests skip.
  if(NOT HALVORIS_SANITIZE)
    target_compile_definitions(halvoris_testkit_write_faults
                               PRIVATE HALVORIS_WRITE_FAULTS_LIBRARY="$<TARGET_FILE:halvoris_write_faults>")
  endif()
endif()
function(halvoris_write_fault_tests target)
  set(environment)
  # The sanitizers' runtime refuses to start behind a preload: there the tests skip.
  if(TARGET halvoris_write_faults AND NOT HALVORIS_SANITIZE)
    set(environment "LD_PRELOAD=set:$<TARGET_FILE:halvoris_write_faults>")
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PROPERTIES")
  if(environment)
    gtest_discover_tests(${target} ${arg_UNPARSED_ARGUMENTS} PROPERTIES ENVIRONMENT_MODIFICATION "${environment}"
                         ${arg_PROPERTIES})
  elseif(arg_PROPERTIES)
    gtest_discover_tests(${target} ${arg_UNPARSED_ARGUMENTS} PROPERTIES ${arg_PROPERTIES})
  else()
    gtest_discover_tests(${target} ${arg_UNPARSED_ARGUMENTS})
  endif()
endfunction()
