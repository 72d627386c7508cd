# Fuzz target of the table-file reader. With HALVORIS_FUZZ (clang) it is a libFuzzer program;
# in every build the corpus replays through the same entry point as a plain test.
set(tablefile_corpus ${CMAKE_CURRENT_LIST_DIR}/tablefile_corpus)
if(HALVORIS_FUZZ)
  add_executable(tablefile_fuzzer ${CMAKE_CURRENT_LIST_DIR}/tablefile_fuzzer.cpp)
  target_compile_definitions(tablefile_fuzzer PRIVATE HALVORIS_LIBFUZZER)
  target_compile_options(tablefile_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(tablefile_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(tablefile_fuzzer PRIVATE halvoris_tablefile)
  # coverage feedback from the reader itself
  target_compile_options(halvoris_tablefile PRIVATE -fsanitize=fuzzer-no-link)
endif()
add_executable(tablefile_fuzzer_replay ${CMAKE_CURRENT_LIST_DIR}/tablefile_fuzzer.cpp)
target_link_libraries(tablefile_fuzzer_replay PRIVATE halvoris_tablefile)
if(HALVORIS_FUZZ)
  # It links the instrumented library too: the sanitizers' runtime takes the coverage calls.
  target_link_options(tablefile_fuzzer_replay PRIVATE -fsanitize=address,undefined)
endif()
add_test(NAME tablefile_fuzzer_corpus COMMAND tablefile_fuzzer_replay ${tablefile_corpus} ${HALVORIS_TESTDATA_DIR}/cds/demos
         ${HALVORIS_TESTDATA_DIR}/cds/changelog ${HALVORIS_TESTDATA_DIR}/cds/empty)
set_tests_properties(tablefile_fuzzer_corpus PROPERTIES LABELS sanitize)
