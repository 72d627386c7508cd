/*
 * Puts a safety copy's rows back in a strict order: read the copy's record, check it against the
 * database, unpack, save and empty the present tables, insert the saved rows, then raise the
 * generators. RunRestore states these steps as one lambda and the success text as another, and
 * hands both to the inherited perform. Each failure leaves the steps as an exception, and `step`
 * names the work in hand. The record read first drives the rest: its table list gives the order
 * and the expected row counts.
 */
#include "import/restore_run.h"

#include <algorithm>
#include <stdexcept>

#include "common/folders.h"
#include "common/native_path.h"
#include "common/shown_path.h"
#include "common/text.h"
#include "data/engine_detail.h"
#include "import/purge.h"
#include "import/run_failure_detail.h"

namespace halvoris {

namespace {

// The empty test matters, since all_of is true for an empty range. Lower-case letters, blanks and
// quotes do not pass.
bool plainUpperName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
  });
}

// A column name as a statement takes it: quoted where it is not a plain upper-case name and the
// dialect knows quoted names.
std::string columnSql(const std::string& name, int dialect) {
  if (plainUpperName(name)) return name;
  // A name from the file goes into the statement's text: without quoted names it must be plain.
  if (dialect < 3) throw std::runtime_error("the field name " + name + " cannot be written in a dialect-1 statement");
  // A quote inside the name is doubled, so that it cannot end the quoted name early: A"B becomes
  // "A""B".
  std::string q = "\"";
  for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// Writes every row of the table file into its table as saved; returns the rows written. `row`
// is the 1-based row being written, 0 outside the rows.
std::int64_t writeBack(CopyComponents& c, std::string_view table, const std::string& filePath, std::int64_t& row) {
  // The table file before this one is let go before the next is loaded, so the two are not held
  // together.
  c.CDS_Dat.reset();
  c.CDS_Dat = tablefile::TableFile::load(filePath);
  tablefile::TableFile& file = *c.CDS_Dat;
  if (file.eof()) return 0;
  // Columns and markers grow in the same loop, so parameter i belongs to field i: fields ID and
  // Name give (ID, "Name") and (?, ?) in dialect 3.
  std::string columns, markers;
  for (const auto& f : file.fields()) {
    columns += (columns.empty() ? "" : ", ") + columnSql(f.name, c.database.dialect());
    markers += markers.empty() ? "?" : ", ?";
  }
  db::Statement& insert = c.IBQDB;
  insert.close();
  insert.prepare("insert into " + std::string(table) + " (" + columns + ") values (" + markers + ")");
  const int n = static_cast<int>(file.fields().size());
  std::int64_t rows = 0;
  for (; !file.eof(); file.next()) {
    if (c.stop) c.stop->check();
    // Set before the values are bound, so that a failure in binding or inserting leaves the row's
    // number with the caller. A failed prepare leaves it at 0, and the message then names no row.
    row = rows + 1;
    for (int i = 0; i < n; ++i) insert.setParam(i, file.value(i));
    insert.execute();
    ++rows;
  }
  row = 0;
  return rows;
}

// Moves the generator up to `saved` where it stands lower; never back.
void raiseGenerator(db::Database& database, db::Transaction& transaction, const std::string& name, std::int64_t saved) {
  // A step of 0 reads the generator without moving it. With 120 saved and 100 now, the second
  // statement steps by 20; with 130 now, nothing is done. Generators stand outside transactions,
  // so a rollback does not take the step back.
  db::Statement s(database, transaction);
  s.prepare("select gen_id(" + name + ", 0) from rdb$database");
  s.executeSingleton();
  const std::int64_t now = s.value(0).asInt();
  if (saved <= now) return;
  db::Statement step(database, transaction);
  step.prepare("select gen_id(" + name + ", " + std::to_string(saved - now) + ") from rdb$database");
  step.executeSingleton();
}

// The name goes into the statement's text unquoted, so it must be a plain name that does not begin
// with a digit.
bool plainGeneratorName(std::string_view name) {
  return !name.empty() && !(name[0] >= '0' && name[0] <= '9') && plainUpperName(name);
}

}  // namespace

RunResult RestoreRun::RunRestore(Kind kind, const std::string& copyPath, const std::string& DbCorpCode,
                                 int DbSchemaVersion) {
  // Filled by the steps and read again by the success text, so it lives out here, beyond both
  // lambdas.
  std::optional<SafetyRecord> saved;
  auto steps = [&] {
    step = "读取安全副本的记录";
    saved = readSafetyRecord(copyPath);
    if (!saved)
      throw ImportFailure(RunFailure::Zip, {"文件: " + shownPath(copyPath),
                                            "原因: 这个文件不是本程序的安全副本（其中没有 " +
                                                std::string(kSafetyRecordEntry) + " 记录），或者它已经损坏。"});
    if (saved->kind != kind.number() || saved->corpCode != DbCorpCode) {
      Detail d = corpCodeDetail(kind, saved->corpCode, DbCorpCode);
      if (saved->kind != kind.number())
        d.insert(d.begin(), "安全副本的企业类型: " + std::to_string(saved->kind) + " " +
                                std::string(kindCaption(*Kind::fromNumber(saved->kind))) + "，所选企业类型: " +
                                std::to_string(kind.number()) + " " + std::string(kindCaption(kind)));
      throw ImportFailure(RunFailure::FullCorpCode, std::move(d));
    }
    // An older copy is accepted: generation 1 goes into a database of 2, but 2 into 1 is refused.
    if (saved->schemaGeneration > DbSchemaVersion) throw ImportFailure(RunFailure::DatVersion, versionDetail());

    step = "解压安全副本";
    unpack(copyPath);
    pausePoint("unpacked");

    // The checks and the unpacking come before this, so a foreign or unreadable copy is refused
    // while the tables still hold their rows.
    saveAndPurge(kind, DbSchemaVersion, DbCorpCode, false);

    const std::vector<int> entries = purgedEntries(kind, DbSchemaVersion);
    // Each saved table must be among those just emptied. Rows for another table would land beside
    // rows already there, so the run fails instead.
    for (const SafetyRecord::Count& t : saved->tables) {
      const auto entry =
          std::find_if(entries.begin(), entries.end(), [&](int e) { return tableName(kind, e) == t.name; });
      if (entry == entries.end())
        throw ImportFailure(
            RunFailure::Insert,
            {"表: " + t.name, "原因: 安全副本中的这个表不在本数据库所清空的表中（数据库的版本不同）。"});
      step = "写回表 " + t.name;
      // The table's number comes from its place in the list: the third element is at distance 2
      // and gives "table-3".
      pausePoint("table-" + std::to_string(&t - saved->tables.data() + 1));
      progress.copying(static_cast<int>(&t - saved->tables.data()) + 1, static_cast<int>(saved->tables.size()), t.name);
      const std::string file = fileInFolder(work(), tableFileName(kind, *entry));
      std::int64_t row = 0, rows = 0;
      try {
        rows = writeBack(components, t.name, file, row);
      } catch (const std::exception& e) {
        Detail d{"表: " + t.name + "（表文件 " + std::string(tableFileName(kind, *entry)) + "）"};
        if (row > 0) d.push_back("行: 表文件中的第 " + std::to_string(row) + " 行");
        d.push_back(engineLine(e));
        throw ImportFailure(RunFailure::Insert, std::move(d), t.name + ": " + e.what());
      }
      // A table file can load without error and still hold fewer or more rows than were saved; the
      // recorded count shows it.
      if (rows != t.value)
        throw ImportFailure(RunFailure::Zip,
                            {"表: " + t.name, "原因: 安全副本记录了 " + std::to_string(t.value) + " 行，表文件中却有 " +
                                                  std::to_string(rows) + " 行。"});
      record().tables.push_back({t.name, rows, rows, "逐行，按安全副本原样写回"});
      // The position goes up by one a table and stops at 49, however many tables there are.
      progress.setPosition(std::min(49, progress.position() + 1));
    }

    step = "调整生成器";
    // A generator whose name is not plain is passed over and keeps its value.
    for (const SafetyRecord::Count& g : saved->generators)
      if (plainGeneratorName(g.name)) raiseGenerator(components.database, transaction, g.name, g.value);
  };
  // Needs both the record and the new safety copy, so it may be called only after the steps have
  // ended without an exception.
  auto succeeded = [&] {
    Detail d = safetyCopyDetail(*result().safetyCopy, "恢复");
    d.insert(d.begin(), "已恢复为安全副本 " + utf8FromNative(copyPath) + " 中 " + saved->time + " 时的数据。");
    return d;
  };
  static constexpr Wording kWording{kRestoreSucceeded,
                                    kRestoreFailed,
                                    "已回滚：数据库中的数据仍是恢复前的状态。",
                                    "回滚失败，数据库可能未恢复到恢复前的状态: ",
                                    "这是一次恢复：数据库被恢复为安全副本中的数据。",
                                    kRestoreCancelled,
                                    "恢复前",
                                    "恢复"};
  return perform(kind, copyPath, kWording, steps, succeeded);
}

}  // namespace halvoris
