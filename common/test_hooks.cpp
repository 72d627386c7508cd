/*
 * Reads the environment afresh at each call, so that a run can be held at a named step until it is
 * released, a file appears or a minute passes.
 */
#include "common/test_hooks.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace halvoris {

bool testHookSet(const char* variable) {
  const char* v = std::getenv(variable);
  return v && *v;
}

void testPausePoint(std::string_view step, const std::function<bool()>& released) {
  const char* at = std::getenv("HALVORIS_TEST_PAUSE_AT");
  if (!at || step != at) return;
  std::fprintf(stderr, "halvoris-test: paused at %s\n", std::string(step).c_str());
  std::fflush(stderr);
  const char* resume = std::getenv("HALVORIS_TEST_RESUME_FILE");
  // The error_code overload keeps a failed check from throwing; the file then counts as not there
  // yet.
  auto resumed = [resume] {
    std::error_code ec;
    return resume && *resume && std::filesystem::exists(resume, ec);
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!released() && !resumed() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace halvoris
