# Fuzz target of the report unpacking. With HALVORIS_FUZZ (clang) it is a libFuzzer program; in
# every build the seeds, written fresh by the report builder, and the corpus replay through the
# same entry point as a plain test.
set(report_corpus ${CMAKE_CURRENT_LIST_DIR}/report_corpus)
if(HALVORIS_FUZZ)
  add_executable(report_fuzzer ${CMAKE_CURRENT_LIST_DIR}/report_fuzzer.cpp)
  target_compile_definitions(report_fuzzer PRIVATE HALVORIS_LIBFUZZER)
  target_compile_options(report_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(report_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(report_fuzzer PRIVATE halvoris_report)
  # coverage feedback from the unpacking itself
  target_compile_options(halvoris_report PRIVATE -fsanitize=fuzzer-no-link)
endif()
add_executable(report_seeds ${CMAKE_CURRENT_LIST_DIR}/report_seeds.cpp)
target_link_libraries(report_seeds PRIVATE halvoris_testkit_report)
add_executable(report_fuzzer_replay ${CMAKE_CURRENT_LIST_DIR}/report_fuzzer.cpp)
target_link_libraries(report_fuzzer_replay PRIVATE halvoris_report)
if(HALVORIS_FUZZ)
  # It links the instrumented library too: the sanitizers' runtime takes the coverage calls.
  target_link_options(report_fuzzer_replay PRIVATE -fsanitize=address,undefined)
endif()
set(report_seeds_dir ${CMAKE_CURRENT_BINARY_DIR}/report_seed_files)
add_test(NAME report_fuzzer_seeds COMMAND report_seeds ${report_seeds_dir})
set_tests_properties(report_fuzzer_seeds PROPERTIES FIXTURES_SETUP report_seeds LABELS sanitize)
add_test(NAME report_fuzzer_corpus COMMAND report_fuzzer_replay ${report_seeds_dir} ${report_corpus})
set_tests_properties(report_fuzzer_corpus PROPERTIES FIXTURES_REQUIRED report_seeds LABELS sanitize)
