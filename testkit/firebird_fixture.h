#pragma once
// Throw-away Firebird databases for tests: embedded, one fresh file per test, in a folder of its
// own, with this process's own lock folder.

#include <string>
#include <string_view>
#include <vector>

namespace halvoris::testkit {

// Points FIREBIRD_LOCK at a private folder of this process, removed at exit. Runs once, before
// main in every program that links this fixture.
void usePrivateFirebirdLock();

// Statements of a script, split at ';' outside string literals, quoted names and comments;
// blank pieces are dropped.
std::vector<std::string> splitSqlScript(std::string_view script);

class TempDatabase {
 public:
  // Creates <fresh temporary folder>/test.fdb, default character set NONE, forced writes off, in
  // SQL dialect 3 (or 1, as the oldest databases are). Throws on failure.
  explicit TempDatabase(int dialect = 3);
  ~TempDatabase();  // removes the folder and everything in it
  TempDatabase(const TempDatabase&) = delete;
  TempDatabase& operator=(const TempDatabase&) = delete;

  const std::string& path() const { return path_; }
  const std::string& folder() const { return folder_; }

  // Runs one statement (it may hold ';', as a trigger body does) on a connection of its own and
  // commits it.
  void execute(std::string_view sql) const;
  // Runs every statement of a script, each committed before the next.
  void run(std::string_view script) const;
  // The rows of a select, every column as text (NULL as "<null>").
  std::vector<std::vector<std::string>> query(std::string_view sql) const;

 private:
  std::string folder_;
  std::string path_;
};

}  // namespace halvoris::testkit
