#pragma once
// The options of the command line's database commands ("test", "import", "restore") and its exit codes.

#include <optional>
#include <string>

#include "common/kinds.h"

namespace halvoris {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct CliOptions {
  std::optional<Kind> kind;  // none: the installed edition
  std::optional<std::string> db;
  std::optional<std::string> report;
  std::optional<std::string> from;  // restore: the safety copy
  bool yes = false;
  bool dryRun = false;  // import: show what it would delete and write, change nothing
};

}  // namespace halvoris
