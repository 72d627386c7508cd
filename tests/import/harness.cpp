/*
 * Builds a demo database of one kind, runs imports over it and reads the tables back for
 * comparison. The constructor fills the database and puts the log and safety paths under appDir.
 * Each importFile() repeats the connection check and hands the code and generation it found to
 * RunImport, keeping the outcome in result. snapshot() reads through the fixture's db, whereas
 * rows() uses dm.IBDatabase, the connection the import works on. render() and renderedRows() turn
 * values into type-tagged, sorted lines, so that two sets of rows compare without regard to order.
 */
#include "harness.h"

#include <algorithm>
#include <filesystem>

#include "common/formats.h"
#include "testkit/report_builder.h"

namespace halvoris::test {

Harness::Harness(Kind k, int gen)
    : kind(k),
      generation(gen),
      appDir(db.folder() + "/app/"),
      run{{dm.IBDatabase, *form.IBQTest, *form.IBQDB, CDS_Dat}, dm.IBTransaction, dialogs, progress, appDir, {}, {}} {
  ApplyLocaleFormats();
  std::string script;
  for (const std::string& s : testkit::demoDatabaseStatements(kind, generation)) script += s + ";\n";
  db.run(script);
  std::filesystem::create_directories(appDir);
  run.logPath = appDir + "state/import.log";
  run.safetyFolder = appDir + "state/safety";
}

bool Harness::connect() {
  edit.setText(db.path());
  return check.ConnectDatabase(kind, kModeImport).checked;
}

bool Harness::import(const std::string& reportBytes, const std::string& name) {
  testkit::writeBytes(reportPath(name), reportBytes);
  return importFile(reportPath(name));
}

bool Harness::importFile(const std::string& path) {
  // Cleared first, so that after a refused connection check result does not still show the run
  // before.
  result = RunResult{};
  edit.setText(db.path());
  const DbCheck found = check.ConnectDatabase(kind, kModeImport);
  if (!found) return false;
  result = run.RunImport(kind, path, found.corpCode, found.schemaGeneration);
  return result.succeeded();
}

Snapshot Harness::snapshot() const {
  Snapshot s;
  for (std::string_view table : catalogueTables(kind)) {
    std::vector<std::string> lines;
    for (const auto& row : db.query("select * from " + std::string(table))) {
      std::string line;
      for (const std::string& cell : row) line += cell + "|";
      lines.push_back(line);
    }
    // The select has no ORDER BY, so the engine promises no row order; sorting makes equal
    // contents give equal snapshots.
    std::sort(lines.begin(), lines.end());
    s[std::string(table)] = lines;
  }
  return s;
}

std::vector<std::vector<Value>> Harness::rows(std::string_view table) {
  db::Statement st(dm.IBDatabase);
  st.prepare("select * from " + std::string(table));
  st.open();
  std::vector<std::vector<Value>> out;
  while (st.fetch()) {
    std::vector<Value> row;
    for (int i = 0; i < st.columnCount(); ++i) row.push_back(st.value(i));
    out.push_back(std::move(row));
  }
  return out;
}

std::int64_t Harness::generator(std::string_view name) {
  // A step of 0 reads the generator without advancing it, so a test can predict the next key as
  // this value plus 1.
  return std::stoll(db.query("select gen_id(" + std::string(name) + ", 0) from rdb$database").at(0).at(0));
}

RestoreRun Harness::restoreRun() {
  RestoreRun restore{run.components, dm.IBTransaction, dialogs, progress, appDir, {}, run.logPath};
  restore.safetyFolder = run.safetyFolder;
  return restore;
}

std::string render(const Value& v) {
  switch (v.type()) {
    case Value::Type::Null:
      return "null";
    case Value::Type::Bool:
      return v.asBool() ? "b:true" : "b:false";
    case Value::Type::Int:
      return "i:" + std::to_string(v.asInt());
    case Value::Type::Double:
      // std::to_string keeps six decimals, so doubles that differ only beyond them render alike:
      // 0.1234561 and 0.1234564 both give "f:0.123456".
      return "f:" + std::to_string(v.asDouble());
    case Value::Type::Decimal:
      return "n:" + v.asDecimal().text;
    case Value::Type::Date:
      return "d:" + formatDate(v.asDate());
    case Value::Type::Time:
      return "t:" + std::to_string(v.asTime().ticks);
    case Value::Type::DateTime:
      return "ts:" + formatDate(v.asDateTime().date) + "/" + std::to_string(v.asDateTime().time.ticks);
    case Value::Type::Text:
      return "s:" + v.asBytes();
    case Value::Type::Bytes:
      return "x:" + v.asBytes();
  }
  return "?";
}

std::vector<std::string> renderedRows(const std::vector<std::vector<Value>>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) {
    std::string line;
    for (const Value& v : row) line += render(v) + "|";
    out.push_back(line);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace halvoris::test
