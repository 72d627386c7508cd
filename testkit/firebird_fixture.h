#pragma once
// Throw-away Firebird databases for tests: embedded, one fresh file per test, in a folder of its
// own, with this process's own lock folder.

#include <string>
#include <string_view>
#include <vector>

namespace halvoris::db {
class Statement;
}

namespace halvoris::testkit {

// Points FIREBIRD_LOCK at a private folder of this process, removed at exit. Runs once, before
// main in every program that links this fixture.
void usePrivateFirebirdLock();

// Statements of a script, split at ';' outside string literals, quoted names and comments;
// blank pieces are dropped.
std::vector<std::string> splitSqlScript(std::string_view script);

// Prepares `insert` as the plain INSERT of every column of `table`, in the table's order, one
// named parameter per column: the row-by-row reference that tests and benchmarks compare with.
void preparePlainInsert(db::Statement& insert, const std::string& table);

// Where a database is reached: opened by the embedded engine in this process, or through the
// Firebird server on 127.0.0.1 ("localhost:path", with the login of the environment).
enum class Road { Embedded, Server };

// The server's part of a path on the server road: "localhost:", or HALVORIS_TEST_SERVER and a
// colon ("localhost/3051" reaches a server of one's own on another port, for the benchmark).
std::string serverPrefix();

// Whether a server accepts connections at serverPrefix().
bool serverListening();

class TempDatabase {
 public:
  // Creates <fresh temporary folder>/test.fdb, default character set NONE, forced writes off, in
  // SQL dialect 3 (or 1, as the oldest databases are). Throws on failure. On the server road the
  // folder is open to the server's user and the server creates the file.
  explicit TempDatabase(int dialect = 3, Road road = Road::Embedded);
  ~TempDatabase();  // removes the folder and everything in it
  TempDatabase(const TempDatabase&) = delete;
  TempDatabase& operator=(const TempDatabase&) = delete;

  // The path to open: the file, or "localhost:" and the file on the server road.
  const std::string& path() const { return path_; }
  Road road() const { return road_; }
  const std::string& folder() const { return folder_; }

  // Runs one statement (it may hold ';', as a trigger body does) on a connection of its own and
  // commits it.
  void execute(std::string_view sql) const;
  // Runs every statement of a script, each committed before the next.
  void run(std::string_view script) const;
  // The rows of a select, every column as text (NULL as "<null>").
  std::vector<std::vector<std::string>> query(std::string_view sql) const;

 private:
  Road road_;
  std::string folder_;
  std::string path_;
  std::string user_, password_;
};

}  // namespace halvoris::testkit
