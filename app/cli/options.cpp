/*
 * Turns the arguments after the command word into CliOptions, stopping at the first error. Options
 * that do not belong to the given command are reported as unknown.
 */
#include "app/cli/options.h"

namespace halvoris {

bool parseCliOptions(const std::string& command, const std::vector<std::string>& args, CliOptions& o,
                     std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i onto the value, so the loop does not read it as an option: in "--db x --yes" the
    // next pass sees "--yes".
    auto next = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = "option " + a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--kind") {
      if (!next(v)) return false;
      // One character only: "3" gives 3, while "12" is refused by its length.
      if (v.size() != 1 || !(o.kind = Kind::fromNumber(v[0] - '0'))) {
        error = "--kind takes 1 to 5";
        return false;
      }
    } else if (a == "--db") {
      if (!next(v)) return false;
      o.db = v;
    } else if (a == "--report" && command == "import") {
      if (!next(v)) return false;
      o.report = v;
    } else if (a == "--from" && command == "restore") {
      if (!next(v)) return false;
      o.from = v;
    } else if (a == "--yes" && (command == "import" || command == "restore")) {
      o.yes = true;
    } else if (a == "--dry-run" && command == "import") {
      o.dryRun = true;
    } else {
      error = "unknown option '" + a + "'";
      return false;
    }
  }
  // Checked after the loop because options may come in any order.
  if (command == "import" && !o.report) {
    error = "import needs --report FILE";
    return false;
  }
  if (command == "restore" && !o.from) {
    error = "restore needs --from FILE";
    return false;
  }
  return true;
}

}  // namespace halvoris
