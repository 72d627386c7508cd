#pragma once
// Emptying a kind's tables inside the import's transaction.

#include <string>

#include "common/kinds.h"
#include "data/client/statement.h"

namespace halvoris {

// Which delete failed, and what the engine said.
struct PurgeFailure {
  std::string table;
  std::string message;
  long sqlCode = 0;  // both 0 when the failure did not come from the engine
  long engineCode = 0;
  bool lockConflict = false;  // another connection holds rows of the table
};

// Deletes every row of the catalogue entries `first` down to `last` of the kind, one statement
// each on `IBQTest`. True when `first` < `last` (nothing to do) or every delete ran; false at the
// first failure, which is described in `failure` when given.
bool PurgeTables(db::Statement& IBQTest, Kind kind, int first, int last, PurgeFailure* failure = nullptr);

}  // namespace halvoris
