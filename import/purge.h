#pragma once
// Emptying a kind's tables inside the import's transaction.

#include <optional>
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
// each on `IBQTest`. Nothing when `first` < `last` (nothing to do) or every delete ran; else the
// first failure, after which no other table is touched. Never throws.
std::optional<PurgeFailure> PurgeTables(db::Statement& IBQTest, Kind kind, int first, int last);

}  // namespace halvoris
