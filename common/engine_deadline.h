#pragma once
// A bounded time for an engine call that may not return: the rollback and the close after a
// failure (a failing disk has been seen to leave the engine spinning in them). When the call has
// not returned in time, the front end's handler says what is known, and the process ends; the
// engine's own recovery discards the transaction that was not committed.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace halvoris {

// Two minutes: the rollback of the largest import takes seconds even through a slow server, while
// a user who has asked to stop waits no longer than a slow commit would have taken.
inline constexpr std::chrono::seconds kEngineCallLimit{120};

// The limit in force (HALVORIS_TEST_ENGINE_LIMIT shortens it for the tests).
std::chrono::seconds engineCallLimit();

// What the front end does when a call has overrun: shows `what` (the sentence the user is told) and ends the
// process with the exit code it chooses. Called on the deadline's own thread. Without a handler,
// the text goes to standard error and the process ends with 1.
void setEngineOverdueHandler(std::function<void(const std::string& what)> handler);

class EngineDeadline {
 public:
  // `what`: the sentence the user is told ("数据库引擎没有在限定的时间内完成回滚").
  explicit EngineDeadline(std::string what);
  ~EngineDeadline();
  EngineDeadline(const EngineDeadline&) = delete;
  EngineDeadline& operator=(const EngineDeadline&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread watch_;
};

}  // namespace halvoris
