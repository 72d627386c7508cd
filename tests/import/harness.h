#pragma once
// A connected database of a kind, the form's components, and an import run over them, as the
// import button would have them after a successful connection check.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/connection_check.h"
#include "import/import_run.h"
#include "import/restore_run.h"
#include "testkit/connection_check_parts.h"
#include "testkit/demo_report.h"
#include "testkit/firebird_fixture.h"

namespace halvoris::test {

class RecordingProgress : public ImportProgress {
 public:
  void setMax(int m) override { max = m; }
  void setPosition(int p) override {
    position_ = p;
    positions.push_back(p);
  }
  int position() const override { return position_; }
  int max = 100;
  int position_ = 1;
  std::vector<int> positions;
};

// Every row of every table as sorted text: equal snapshots mean equal contents.
using Snapshot = std::map<std::string, std::vector<std::string>>;

class Harness : public testkit::ConnectionCheckOnDatabase {
 public:
  // A demo database of the kind (its rows stand for the data an import replaces).
  explicit Harness(Kind kind, int generation = 2);

  bool connect();
  // Writes the report as `name` beside the database and runs the import on a fresh check.
  bool import(const std::string& reportBytes, const std::string& name = "K-report.dat");
  bool importFile(const std::string& reportPath);
  std::string reportPath(const std::string& name) const { return db.folder() + "/" + name; }

  Snapshot snapshot() const;
  std::vector<std::vector<Value>> rows(std::string_view table);  // via the import's connection
  std::int64_t generator(std::string_view name);
  std::string workFolder() const { return appDir + "OvindaleTemp"; }
  std::string lastMessage() const { return dialogs.boxes.empty() ? std::string() : dialogs.boxes.back().text; }
  // The first of `words` that the last box's detail lacks ("" when it holds them all).
  // A restore on the harness's database, its run log and safety copies where the import's go.
  RestoreRun restoreRun();

  std::string missingFromDetail(const std::vector<std::string>& words) const {
    return dialogs.boxes.empty() ? "(no box)" : dialogs.boxes.back().missingFromDetail(words);
  }
  std::string detailText() const { return dialogs.boxes.empty() ? std::string() : dialogs.boxes.back().detailText(); }

  Kind kind;
  int generation;
  std::optional<tablefile::TableFile> CDS_Dat;
  RecordingProgress progress;
  std::string appDir;
  ImportRun run;
  RunResult result;  // what the latest import() handed back
};

// The text of a value for comparisons (type-tagged, so 1 and "1" differ).
std::string render(const Value& v);
// Rows as rendered lines, sorted: rows compared without regard to their order.
std::vector<std::string> renderedRows(const std::vector<std::vector<Value>>& rows);

}  // namespace halvoris::test
