#pragma once
// The hooks by which the tests pick the moment of a signal or shorten a bound, all in one place.
// Each is read from the environment and does nothing unless its variable is set; no user sets
// them. They are:
//   HALVORIS_TEST_PAUSE_AT=<step>   the run stops at that step, writes "halvoris-test: paused at
//                                   <step>" on standard error and waits (at most a minute) until it
//                                   is asked to stop; then it goes on and sees the request. Steps:
//                                   unpacked (before the safety copy), saved (before the purge),
//                                   purged, table-<N> (before entry N is copied, or table N of a
//                                   restore written), commit (just before it), committed (after it).
//   HALVORIS_TEST_RESUME_FILE=<path> a paused run also goes on once this file exists (to let the
//                                   test do something to the database meanwhile).
//   HALVORIS_TEST_ENGINE_LIMIT=<s>  the bound given to an engine call that may not return (the
//                                   rollback and close after a failure), in seconds.
//   HALVORIS_TEST_HANG_ROLLBACK=1   the rollback after a failure does not return (it sleeps), so
//                                   that the bound above can be seen to end the process.

#include <functional>
#include <string_view>

namespace halvoris {

// At `step`: when HALVORIS_TEST_PAUSE_AT names it, waits until `released()` or a minute has gone.
void testPausePoint(std::string_view step, const std::function<bool()>& released);

// Whether the named hook's variable is set to a non-empty value.
bool testHookSet(const char* variable);

}  // namespace halvoris
