#include "common/engine_deadline.h"

#include <cstdio>
#include <cstdlib>

namespace halvoris {

namespace {

std::mutex handlerMutex;
std::function<void(const std::string&)>& overdueHandler() {
  static std::function<void(const std::string&)> handler;
  return handler;
}

}  // namespace

std::chrono::seconds engineCallLimit() {
  if (const char* v = std::getenv("HALVORIS_TEST_ENGINE_LIMIT"); v && *v) {
    const long s = std::strtol(v, nullptr, 10);
    if (s > 0) return std::chrono::seconds(s);
  }
  return kEngineCallLimit;
}

void setEngineOverdueHandler(std::function<void(const std::string& what)> handler) {
  std::lock_guard lock(handlerMutex);
  overdueHandler() = std::move(handler);
}

EngineDeadline::EngineDeadline(std::string what) {
  const std::chrono::seconds limit = engineCallLimit();
  try {
    watch_ = std::thread([this, limit, what = std::move(what)] {
      std::unique_lock lock(mutex_);
      if (done_.wait_for(lock, limit, [this] { return finished_; })) return;
      lock.unlock();
      std::function<void(const std::string&)> handler;
      {
        std::lock_guard h(handlerMutex);
        handler = overdueHandler();
      }
      if (handler) handler(what);
      std::fprintf(stderr, "%s\n", what.c_str());
      std::fflush(stderr);
      // Nothing else may run: the engine holds locks the exit handlers would wait for.
      std::_Exit(1);
    });
  } catch (const std::system_error&) {
    // No thread to be had: the call runs unbounded, as it always did.
  }
}

EngineDeadline::~EngineDeadline() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  done_.notify_all();
  if (watch_.joinable()) watch_.join();
}

}  // namespace halvoris
