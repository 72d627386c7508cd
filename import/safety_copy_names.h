#pragma once
// Where the safety copies live and what they are called: "<kind letter>-<database file name>-
// <YYYYMMDD-HHMMSS>[-N][-uncommitted].dat". The copy's writing picks the name; settling and pruning
// read it back.

#include <ctime>
#include <string>
#include <string_view>

#include "import/safety_copy.h"

namespace halvoris {

// The folder with a separator at its end.
std::string withSeparator(std::string folder);

// A copy's name without the uncommitted mark, and whether it had one.
std::string unmarkedName(std::string_view name, bool* marked = nullptr);

// A copy's number among those of the same database and second: 1 for "STEM.dat", N for
// "STEM-N.dat" (marked as uncommitted or not); 0 when `name` is no such name.
long copyNumber(std::string_view markedName, std::string_view stem);

// "<kind letter>-<database file name>-": the start of every copy of the record's kind and database.
std::string safetyFileStem(const SafetyRecord& record);

// The path of a new copy of `record` taken at `now` in `folder` (which ends in a separator),
// marked as uncommitted and numbered after every copy of that second already there.
std::string newCopyPath(const std::string& folder, const SafetyRecord& record, const std::tm& now);

}  // namespace halvoris
