#pragma once
// Emptying a kind's tables inside the import's transaction.

#include <string>

#include "common/kinds.h"
#include "data/client/statement.h"

namespace halvoris {

// Deletes every row of the catalogue entries `first` down to `last` of the kind, one statement
// each on `IBQTest`. True when `first` < `last` (nothing to do) or every delete ran; false at the
// first failure, whose reason goes to `error` when given.
bool PurgeTables(db::Statement& IBQTest, Kind kind, int first, int last, std::string* error = nullptr);

}  // namespace halvoris
