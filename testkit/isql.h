#pragma once
// Runs Firebird's isql-fb on a script file, so that tests and the demo can build and inspect
// databases without the project's own database layer. The engine is the embedded one for a
// plain path; callers set FIREBIRD_LOCK beforehand.

#include <string>
#include <vector>

namespace halvoris::testkit {

struct IsqlRun {
  int exitCode = -1;   // isql's exit status; nonzero when a statement failed (it stops there)
  std::string output;  // standard output
  std::string errors;  // standard error

  // The non-empty output lines, trimmed; after "SET HEADING OFF" one line per row.
  std::vector<std::string> lines() const;
};

// isql-fb -q -bail -i <scriptFile>, and with a database "-user SYSDBA -password x <database>".
// Started without a shell; the arguments reach isql unchanged.
IsqlRun runIsql(const std::string& scriptFile, const std::string& database = {});

// Writes `script` to `scriptFile` and runs it.
IsqlRun runIsqlScript(const std::string& scriptFile, const std::string& script, const std::string& database = {});

}  // namespace halvoris::testkit
