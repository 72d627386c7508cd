#pragma once
// A window test over a demo database of a kind, named in the registry as the installed edition's
// database, whichever toolkit draws the window; and the cases the import tests of both windows read.

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/form/form_handlers.h"
#include "app/form/import_road.h"
#include "common/kinds.h"
#include "common/native_path.h"
#include "common/settings.h"
#include "import/safety_copy.h"
#include "testkit/demo_report.h"
#include "testkit/firebird_fixture.h"
#include "testkit/recording_dialogs.h"

namespace halvoris::test {

template <typename WindowFixture>
class OnDemoDatabase : public WindowFixture {
 protected:
  // The window is opened after this, so that it finds the database in the registry.
  void makeDatabase(Kind kind, const std::string& dbLocPath, int schemaGeneration = 2) {
    kind_ = kind;
    std::string script;
    for (const std::string& s : testkit::demoDatabaseStatements(kind, schemaGeneration)) script += s + ";\n";
    db.run(script);
    this->registry.set(SystemKeys(kind), "DBLocPath", dbLocPath.empty() ? db.path() : dbLocPath);
  }
  int rowCount(int entry) const {
    return std::stoi(db.query("select count(*) from " + std::string(tableName(kind_, entry))).at(0).at(0));
  }
  // The row count of every table an import fills (the engine's own tests compare the values).
  std::vector<int> rowCounts() const {
    std::vector<int> counts;
    for (int i = 1; i <= importedEntryCount(kind_, 2); ++i) counts.push_back(rowCount(i));
    return counts;
  }

  // The attachments to the database other than the one asking: the window's, while it holds one.
  int otherAttachments() const {
    return std::stoi(db.query("select count(*) from mon$attachments where mon$attachment_id <> current_connection "
                              "and mon$system_flag = 0")
                         .at(0)
                         .at(0));
  }

  testkit::TempDatabase db;
  Kind kind_ = Kind::Dev;
  bool lockedAtQuestion = false;  // what the window was while the confirmation was open
};

inline const testkit::Box kConfirm{std::string(messages::kConfirm), "警告", MessageIcon::Warning, true};
inline const testkit::Box kImported{"数据导入成功！", "信息", MessageIcon::Information, false};
// What a close during an import asks, and what a cancelled import says.
inline const testkit::Box kCancelQuestion{std::string(kCancelImportQuestion), "警告", MessageIcon::Warning, true};
inline const testkit::Box kCancelled{"数据导入已取消，数据库中的数据未改动。", "信息", MessageIcon::Information, false};
inline const testkit::Box kConnected{"成功连接到数据库。", "信息", MessageIcon::Warning, false};

// A report of the kind whose second entry holds many rows: the run takes a while after its first
// entry has moved the bar to 4.
inline std::string reportWithManyRows(Kind kind) {
  return testkit::buildReportFile(testkit::withManyRows(testkit::demoReportContent(kind), 2, 20000));
}

// The safety copies of a database in the user's state folder, oldest first.
inline std::vector<std::string> safetyCopiesOf(const std::string& database) {
  std::vector<std::pair<std::string, std::string>> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(pathFromNative(defaultSafetyFolder()), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string path = nativeFromPath(it->path());
    if (const auto r = readSafetyRecord(path); r && r->database == database) found.push_back({r->time + path, path});
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (const auto& f : found) out.push_back(f.second);
  return out;
}

struct NameCase {
  int kind;
  const char* name;  // a bare name goes into the database's folder
  bool fits;
};
inline void PrintTo(const NameCase& c, std::ostream* os) { *os << "kind " << c.kind << " [" << c.name << "]"; }

struct ImportCase {
  int kind;
  const char* reportName;
};
inline void PrintTo(const ImportCase& c, std::ostream* os) { *os << "kind " << c.kind; }

}  // namespace halvoris::test
