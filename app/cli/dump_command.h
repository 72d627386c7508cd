#pragma once
// `halvoris-cli dump FILE`: prints a table file, or every table file of a report, as JSON lines.

#include <ostream>
#include <string>
#include <vector>

namespace halvoris {

// args = the arguments after "dump". Returns 0 when printed, 1 when the file cannot be read
// (the reason goes to err), 2 on a usage error.
int runDumpCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace halvoris
