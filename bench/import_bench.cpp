// The import's speed and memory, against the fastest the client layer can insert the same rows.
//
// One run builds a kind-1 report (several tables, 251,000 rows: integers, GBK text, dates,
// numerics, text and binary BLOBs, keyed tables with keys up to 1,000,000 with gaps, tables
// without a key field), then, each in a process of its own so that the peak memory is the
// phase's alone:
//   import: a fresh embedded database of the kind's schema, the connection check (mode 2) and
//           RunImport;
//   server: the same through the Firebird server on 127.0.0.1 ("localhost:path", or the server
//           that HALVORIS_TEST_SERVER names), when one listens there (`./run bench-import` starts
//           one of its own on port 3059 that lets the loopback go unencrypted, as the embedded
//           engine's calls are; HALVORIS_BENCH_WIRECRYPT=Required gives the server's default);
//   plain:  a fresh embedded database, the rows already in memory, one prepared INSERT per table
//           and a loop of setParam and execute, nothing else;
//   full:   an embedded database that holds the report's rows already: their safety copy on its
//           own, then the import over them (safety copy, purge, copy); the copy takes at most a
//           third of that import (its share of the import into an empty database is shown);
//   profile: the import, embedded, through the old-server stand-in client library as each older
//           server (2.5, 2.1, 2.0, 1.5, InterBase 6), which counts the requests the import sends:
//           requests per row, for a table of consecutive keys without triggers or BLOBs (at most
//           1.1), and rows per second (2.0 and 2.1 within 1.5 times the 2.5 profile's time).
// The phases take turns; it prints the best of a few runs of each, the import against the plain
// loop, the server against the embedded import, and the import's peak memory against the
// largest table file + 64 MB.
//
// With HALVORIS_BENCH_TRIGGERS=1 every table gets an (empty) AFTER INSERT trigger, as the
// editions' databases may have. Through the server each run also prints the CPU time of the
// server (HALVORIS_BENCH_SERVER_PID) and of the client during the import; `./run bench-import`
// with HALVORIS_BENCH_CPU=N keeps the server and the phases on one CPU.
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/formats.h"
#include "common/kinds.h"
#include "common/text.h"
#include "data/client/database.h"
#include "data/client/login.h"
#include "data/client/transaction.h"
#include "data/connection_check.h"
#include "import/import_run.h"
#include "import/safety_copy.h"
#include "testkit/demo_data.h"
#include "testkit/demo_report.h"
#include "testkit/firebird_fixture.h"
#include "testkit/recording_dialogs.h"
#include "testkit/report_builder.h"
#include "testkit/schema.h"
#include "testkit/tablefile_writer.h"

namespace fs = std::filesystem;
using namespace halvoris;
using testkit::Row;
using testkit::TableDef;

namespace {

constexpr Kind kKind = Kind::Dev;
constexpr std::int64_t kMaxKey = 1'000'000;

struct BenchTable {
  int entry;
  int rows;
  bool shuffled;             // keys out of order (most tables are exported in key order, the costlier case)
  bool consecutive = false;  // keys 1, 2, 3, ...
};

// Entry 1 carries the enterprise code and TB_PROJECT (10) the schema generation; the photo
// tables come with their own files, so that no rows are derived and both loops insert the same.
const std::vector<BenchTable> kTables = {
    {1, 2000, false},          // TB_CORP_BASIC_INFO
    {2, 30000, false},         // TB_BAD_RECORD: text BLOB, money
    {9, 20000, false},         // TB_QUALITY_CERT: binary BLOB
    {10, 20000, false},        // TB_PROJECT
    {20, 30000, false},        // TB_USER_INFO
    {28, 4000, false},         // TB_CORP_PHOTO: binary BLOB
    {30, 5000, true},          // TB_USER_PHOTO
    {33, 80000, false, true},  // TB_PROJ_ROOMS: BIGINT key, consecutive, no BLOBs
    {35, 30000, true},         // TB_PROJ_ROOMSELL: timestamps
    {4, 20000, false},         // TB_CORP_ACCOUNT: no key field
    {43, 10000, false},        // TB_YR_WORK: no key field, text BLOB
};

// Chinese words in code page 936, the stuff of names and addresses.
const std::vector<std::string>& words() {
  static const std::vector<std::string> w = [] {
    std::vector<std::string> out;
    for (const char* u :
         {"北京", "上海", "广州", "深圳", "房地产", "开发", "有限公司", "建设",   "花园",   "小区", "大厦",
          "物业", "管理", "张伟", "王芳", "李娜",   "刘强", "陈静",     "朝阳区", "建国路", "号楼", "单元"})
      out.push_back(utf8ToCp936(u));
    return out;
  }();
  return w;
}

// GBK text of at most `maxBytes` bytes, never cutting a character.
std::string gbkText(std::uint64_t seed, std::size_t maxBytes) {
  std::string s;
  std::uint64_t x = seed * 6364136223846793005ULL + 1442695040888963407ULL;
  while (true) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    const std::string& w = words()[(x >> 33) % words().size()];
    const std::string number = std::to_string((x >> 40) % 1000);
    if (s.size() + w.size() + number.size() > maxBytes) break;
    s += w;
    if ((x >> 20) % 3 == 0) s += number;
  }
  return s;
}

std::string digits(std::uint64_t seed, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + (seed * 31 + i * 7) % 10);
  return s;
}

Decimal decimal(std::int64_t whole, std::int64_t fraction, int scale) {
  std::string f = std::to_string(fraction);
  if (static_cast<int>(f.size()) < scale) f.insert(0, static_cast<std::size_t>(scale) - f.size(), '0');
  return Decimal{std::to_string(whole) + (scale > 0 ? "." + f.substr(0, static_cast<std::size_t>(scale)) : "")};
}

// The keys of a table: ascending with gaps up to kMaxKey, shuffled when asked.
std::vector<std::int64_t> keysOf(const BenchTable& t) {
  std::mt19937_64 rng(static_cast<std::uint64_t>(t.entry) * 7919);
  std::vector<std::int64_t> keys;
  keys.reserve(static_cast<std::size_t>(t.rows));
  const std::int64_t span = kMaxKey / t.rows;  // mean gap, so that the last key stays near kMaxKey
  std::int64_t k = 0;
  for (int i = 0; i < t.rows && t.consecutive; ++i) keys.push_back(i + 1);
  for (int i = 0; i < t.rows && !t.consecutive; ++i) {
    k += 1 + static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(2 * span - 1));
    keys.push_back(std::min(k, kMaxKey - (t.rows - i) + 1));
    k = keys.back();
  }
  if (t.shuffled) std::shuffle(keys.begin(), keys.end(), rng);
  return keys;
}

// Row i of a table: one value per column, NULL now and then, the key from `key`.
Row makeRow(const TableDef& table, int i, std::int64_t key) {
  Row row;
  row.reserve(table.columns.size());
  const auto u = static_cast<std::uint64_t>(i);
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    const testkit::ColumnDef& col = table.columns[c];
    const std::uint64_t seed = u * 131 + c;
    if (col.isKey) {
      row.emplace_back(key);
      continue;
    }
    if (table.entry == 1 && col.name == "FULL_CORPCODE") {
      row.push_back(Value::text(i == 0 ? testkit::demoCorpCode(kKind) : "91" + digits(u, 16) + "K"));
      continue;
    }
    if ((i + static_cast<int>(c)) % 17 == 0) {
      row.emplace_back();  // NULL
      continue;
    }
    switch (col.type) {
      case testkit::ColumnType::SmallInt:
        row.emplace_back(static_cast<std::int64_t>(1990 + i % 40));
        break;
      case testkit::ColumnType::Integer:
        row.emplace_back(static_cast<std::int64_t>((u * 7919) % 1000000));
        break;
      case testkit::ColumnType::BigInt:
        row.emplace_back(static_cast<std::int64_t>(u * 1000003));
        break;
      case testkit::ColumnType::Numeric: {
        const auto whole = static_cast<std::int64_t>((u * 104729) % 10000000) * (i % 11 == 0 ? -1 : 1);
        row.emplace_back(decimal(whole, static_cast<std::int64_t>(seed % 10000), col.scale));
        break;
      }
      case testkit::ColumnType::Double:
        row.emplace_back(static_cast<double>(i % 1000) / 8.0 + 3.5);
        break;
      case testkit::ColumnType::Date:
        row.emplace_back(Date::fromYmd(1990 + i % 35, 1 + i % 12, 1 + i % 28));
        break;
      case testkit::ColumnType::Time:
        row.emplace_back(Time::fromHms(i % 24, i % 60, (i * 7) % 60));
        break;
      case testkit::ColumnType::Timestamp:
        row.emplace_back(DateTime{Date::fromYmd(2000 + i % 24, 1 + i % 12, 1 + i % 28),
                                  Time::fromHms(i % 24, (i * 3) % 60, (i * 11) % 60, (i * 13) % 1000)});
        break;
      case testkit::ColumnType::Char:
        row.push_back(
            Value::text(col.length >= 4 ? gbkText(seed, static_cast<std::size_t>(col.length)) : digits(seed, 1)));
        if (row.back().asBytes().empty()) row.back() = Value::text(digits(seed, static_cast<std::size_t>(col.length)));
        break;
      case testkit::ColumnType::VarChar:
        row.push_back(Value::text(gbkText(seed, static_cast<std::size_t>(std::min(col.length, 60)))));
        break;
      case testkit::ColumnType::TextBlob:
        row.push_back(Value::text(gbkText(seed, 40 + seed % 400)));
        break;
      case testkit::ColumnType::BinaryBlob: {
        std::string b(64 + seed % 960, '\0');
        for (std::size_t k = 0; k < b.size(); ++k) b[k] = static_cast<char>((seed + k * 37) & 0xFF);
        row.push_back(Value::bytes(std::move(b)));
        break;
      }
    }
  }
  return row;
}

TableDef tableDef(int entry) { return testkit::tableDefs(kKind).at(static_cast<std::size_t>(entry - 1)); }

template <class F>
void forEachRow(const BenchTable& t, F&& f) {
  const TableDef def = tableDef(t.entry);
  const std::vector<std::int64_t> keys = keysOf(t);
  for (int i = 0; i < t.rows; ++i) f(makeRow(def, i, keys[static_cast<std::size_t>(i)]));
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  if (!in) throw std::runtime_error("cannot read " + path);
  return s.str();
}

// Writes the table files (streamed, row by row) and the report; returns the largest file's size.
std::uintmax_t buildReport(const std::string& folder, const std::string& reportPath) {
  std::vector<testkit::ReportEntry> entries;
  std::uintmax_t largest = 0;
  for (const BenchTable& t : kTables) {
    const TableDef def = tableDef(t.entry);
    const testkit::TableFileWriter writer(testkit::tableFileFields(def));
    const std::string path = folder + "/" + tableFileName(kKind, t.entry);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      const std::string head = writer.head(static_cast<std::uint32_t>(t.rows));
      out.write(head.data(), static_cast<std::streamsize>(head.size()));
      forEachRow(t, [&](const Row& row) {
        const std::vector<testkit::Cell> cells(row.begin(), row.end());
        const std::string bytes = writer.encodeRow(cells);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      });
      if (!out.flush()) throw std::runtime_error("cannot write " + path);
    }
    largest = std::max(largest, fs::file_size(path));
    testkit::ReportEntry e;
    e.name = tableFileName(kKind, t.entry);
    e.data = readFile(path);
    entries.push_back(std::move(e));
  }
  testkit::writeBytes(reportPath, testkit::buildReport(entries));
  return largest;
}

bool withTriggers() {
  const char* triggers = std::getenv("HALVORIS_BENCH_TRIGGERS");
  return triggers && std::string(triggers) == "1";
}

// A fresh database of the kind's schema with its system-information row.
void createDatabase(const testkit::TempDatabase& db) {
  std::string script;
  for (const std::string& s : testkit::schemaStatements(kKind)) script += s + ";\n";
  for (const std::string& s : testkit::systemInfoStatements(kKind, testkit::demoCorpCode(kKind), "2"))
    script += s + ";\n";
  db.run(script);
  if (withTriggers())
    for (const BenchTable& t : kTables)
      db.execute("create trigger BENCH_" + std::to_string(t.entry) + " for " + std::string(tableName(kKind, t.entry)) +
                 " after insert as begin end");
}

long peakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// CPU seconds this process has used.
double ownCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds the server process named by HALVORIS_BENCH_SERVER_PID has used; -1 when unknown.
double serverCpuSeconds() {
  const char* pid = std::getenv("HALVORIS_BENCH_SERVER_PID");
  if (!pid || !*pid) return -1;
  std::ifstream stat(std::string("/proc/") + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return -1;
  // Fields 14 and 15 (user and system time in clock ticks) follow the command in parentheses.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  for (int i = 3; i < 14; ++i) rest >> field;
  long user = 0, system = 0;
  if (!(rest >> user >> system)) return -1;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long totalRows() {
  long n = 0;
  for (const BenchTable& t : kTables) n += t.rows;
  return n;
}

// Every bench table holds its rows.
void checkCounts(const testkit::TempDatabase& db) {
  for (const BenchTable& t : kTables) {
    const std::string table(tableName(kKind, t.entry));
    const auto got = db.query("select count(*) from " + table).at(0).at(0);
    if (std::stol(got) != t.rows)
      throw std::runtime_error(table + " holds " + got + " rows, not " + std::to_string(t.rows));
  }
}

class NoProgress : public ImportProgress {
 public:
  void setMax(int) override {}
  void setPosition(int p) override { position_ = p; }
  int position() const override { return position_; }

 private:
  int position_ = 0;
};

class PathEdit : public DbPathField {
 public:
  std::string text() const override { return text_; }
  void setText(const std::string& t) override { text_ = t; }
  void setFocus() override {}
  std::string text_;
};

// An import on a database as the window wires it, its run log and safety copies beside the database (the run log is
// part of the import, but not the user's). The database must outlive it.
struct ImportOnDatabase {
  ImportOnDatabase(const testkit::TempDatabase& db, const std::string& appDir)
      : run{{dm.IBDatabase, *form.IBQTest, *form.IBQDB, CDS_Dat}, dm.IBTransaction, dialogs, progress, appDir, {}, {}} {
    edit.setText(db.path());
    run.logPath = db.folder() + "/import.log";
    run.safetyFolder = db.folder() + "/safety";
  }
  void connect() {
    if (!check.ConnectDatabase(kKind, kModeImport)) throw std::runtime_error("the connection check failed");
  }

  testkit::RecordingDialogs dialogs;
  PathEdit edit;
  TDMData dm;
  FormDataComponents form;
  ConnectionCheck check{dm, *(dm.BindDataComponents(form), form.IBQTest), edit, dialogs};
  std::optional<tablefile::TableFile> CDS_Dat;
  NoProgress progress;
  ImportRun run;
};

// The phases print one line: "<seconds> <peak KB>".
int importPhase(const std::string& reportPath, const std::string& appDir, testkit::Road road) {
  testkit::TempDatabase db(3, road);
  createDatabase(db);
  ImportOnDatabase job(db, appDir);
  job.connect();

  const double ownBefore = ownCpuSeconds(), serverBefore = serverCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const RunResult ran = job.run.RunImport(kKind, reportPath, job.check.DbCorpCode, DbSchemaVersion);
  const bool ok = ran.succeeded();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const double ownCpu = ownCpuSeconds() - ownBefore;
  const double serverAfter = serverCpuSeconds();
  const double serverCpu = serverBefore < 0 || serverAfter < 0 ? -1 : serverAfter - serverBefore;
  const long peak = peakKb();
  if (!ok) throw std::runtime_error("the import failed: " + ran.reason);
  // How the import's bytes travelled: on the wire encrypted or not, or in this process.
  std::string wire = "-";
  if (road == testkit::Road::Server) {
    db::Statement q(job.dm.IBDatabase);
    q.prepare("select rdb$get_context('SYSTEM', 'WIRE_ENCRYPTED') from rdb$database");
    q.executeSingleton();
    wire = q.value(0) == Value::text("TRUE") ? "encrypted" : "plain";
  }
  job.dm.CloseDatabase();
  checkCounts(db);
  std::cout << took.count() << " " << peak << " " << wire << " " << ownCpu << " "
            << (road == testkit::Road::Server ? serverCpu : -1.0) << std::endl;
  return 0;
}

// The tables whose requests per row the old servers' lines show: consecutive keys without BLOBs,
// and one with a binary BLOB.
constexpr int kConsecutiveEntry = 33, kBlobEntry = 9;

// The import through the stand-in (loaded in this process through HALVORIS_FBCLIENT): prints
// "requests ENTRY ROWS prepare execute fetch info blob other" for the two tables and all, then
// the phase's line.
int profilePhase(const std::string& reportPath, const std::string& appDir) {
#ifdef HALVORIS_OLD_SERVER_CLIENT
  testkit::TempDatabase db;
  createDatabase(db);
  ImportOnDatabase job(db, appDir);
  job.connect();
  const auto start = std::chrono::steady_clock::now();
  const RunResult ran = job.run.RunImport(kKind, reportPath, job.check.DbCorpCode, DbSchemaVersion);
  const bool ok = ran.succeeded();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!ok) throw std::runtime_error("the import failed: " + ran.reason);
  void* lib = dlopen(HALVORIS_OLD_SERVER_CLIENT, RTLD_NOW | RTLD_NOLOAD);
  auto requests =
      lib ? reinterpret_cast<void (*)(const char*, long*)>(dlsym(lib, "halvoris_old_server_requests")) : nullptr;
  if (!requests) throw std::runtime_error("the stand-in client library is not the one loaded");
  auto print = [&](int entry, long rows, const char* table) {
    long c[6];
    requests(table, c);
    std::cout << "requests " << entry << " " << rows;
    for (long n : c) std::cout << " " << n;
    std::cout << "\n";
  };
  for (const BenchTable& t : kTables)
    if (t.entry == kConsecutiveEntry || t.entry == kBlobEntry)
      print(t.entry, t.rows, std::string(tableName(kKind, t.entry)).c_str());
  print(0, totalRows(), nullptr);
  const long peak = peakKb();
  job.dm.CloseDatabase();
  checkCounts(db);
  std::cout << took.count() << " " << peak << " - -1 -1" << std::endl;
  return 0;
#else
  (void)reportPath;
  (void)appDir;
  throw std::runtime_error("built without the stand-in client library");
#endif
}

// An import over a database that holds the report's rows already: the safety copy of those rows
// on its own, then the whole import (copy, purge, copy of the report). Prints "copy <seconds>
// <bytes>", then the phase's line for the import.
int fullPhase(const std::string& reportPath, const std::string& appDir) {
  testkit::TempDatabase db;
  createDatabase(db);
  ImportOnDatabase job(db, appDir);
  job.connect();
  if (const RunResult ran = job.run.RunImport(kKind, reportPath, job.check.DbCorpCode, DbSchemaVersion); !ran)
    throw std::runtime_error("the first import failed: " + ran.reason);

  // The copy alone, in the transaction that an import would run in.
  job.connect();
  const auto copyStart = std::chrono::steady_clock::now();
  const SafetyCopy copy = writeSafetyCopy(job.dm.IBDatabase, job.dm.IBTransaction, kKind, DbSchemaVersion,
                                          job.check.DbCorpCode, job.run.safetyFolder);
  const std::chrono::duration<double> copyTook = std::chrono::steady_clock::now() - copyStart;
  std::int64_t copied = 0;
  for (const auto& t : copy.record.tables) copied += t.value;
  if (copied != totalRows()) throw std::runtime_error("the safety copy holds " + std::to_string(copied) + " rows");

  job.connect();
  const auto start = std::chrono::steady_clock::now();
  const RunResult ran = job.run.RunImport(kKind, reportPath, job.check.DbCorpCode, DbSchemaVersion);
  const bool ok = ran.succeeded();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!ok) throw std::runtime_error("the import over the full database failed: " + ran.reason);
  const long peak = peakKb();
  job.dm.CloseDatabase();
  checkCounts(db);
  std::cout << "copy " << copyTook.count() << " " << copy.size << "\n";
  std::cout << took.count() << " " << peak << " - -1 -1" << std::endl;
  return 0;
}

int plainPhase() {
  testkit::TempDatabase db;
  createDatabase(db);
  std::vector<std::vector<Row>> rows;
  for (const BenchTable& t : kTables) {
    rows.emplace_back();
    rows.back().reserve(static_cast<std::size_t>(t.rows));
    const TableDef def = tableDef(t.entry);
    forEachRow(t, [&](Row row) {
      // The rows the import writes: a NULL BLOB goes in as an empty one.
      for (std::size_t c = 0; c < row.size(); ++c) {
        const testkit::ColumnType type = def.columns[c].type;
        if (row[c].isNull() && (type == testkit::ColumnType::TextBlob || type == testkit::ColumnType::BinaryBlob))
          row[c] = Value::bytes({});
      }
      rows.back().push_back(std::move(row));
    });
  }
  db::Database database;
  database.open(db.path(), db::dbLoginFromEnvironment());
  db::Statement insert(database);

  const auto start = std::chrono::steady_clock::now();
  for (std::size_t t = 0; t < kTables.size(); ++t) {
    const std::string table(tableName(kKind, kTables[t].entry));
    testkit::preparePlainInsert(insert, table);
    for (const Row& row : rows[t]) {
      for (int p = 0; p < insert.paramCount(); ++p) insert.setParam(p, row[static_cast<std::size_t>(p)]);
      insert.execute();
    }
  }
  database.transaction().commitRetaining();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  database.close();
  checkCounts(db);
  std::cout << took.count() << " " << peakKb() << " - -1 -1" << std::endl;
  return 0;
}

// Runs this program again for one phase, with `env` ("NAME=value") added; its line of output.
std::string runPhase(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    static std::string self = "/proc/self/exe";
    argv.push_back(self.data());
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(self.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string line;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) line.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the " + args.at(1) + " phase failed");
  return line;
}

struct PhaseResult {
  double seconds = 0;
  long peakKb = 0;
  std::string wire;       // "plain" or "encrypted" through the server, "-" otherwise
  double ownCpu = -1;     // CPU seconds of the phase's process during the import
  double serverCpu = -1;  // CPU seconds of the server during the import, when known
};

// The phase's figures are the last line of its output.
PhaseResult parse(const std::string& output) {
  PhaseResult r;
  const std::size_t end = output.find_last_not_of('\n');
  const std::size_t begin = end == std::string::npos ? 0 : output.rfind('\n', end);
  std::istringstream in(output.substr(begin == std::string::npos ? 0 : begin + 1));
  if (!(in >> r.seconds >> r.peakKb >> r.wire >> r.ownCpu >> r.serverCpu))
    throw std::runtime_error("unreadable phase output: " + output);
  return r;
}

// An older server that the stand-in answers as, and what its line shows.
struct Profile {
  const char* name;
  const char* server;
  double seconds = 1e300;
  std::vector<std::vector<long>> requests;  // per "requests" line: entry, rows, then the six kinds
};

std::vector<std::vector<long>> requestLines(const std::string& output) {
  std::vector<std::vector<long>> out;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("requests ")) continue;
    std::istringstream fields(line.substr(9));
    std::vector<long> v;
    for (long n; fields >> n;) v.push_back(n);
    if (v.size() != 8) throw std::runtime_error("unreadable requests line: " + line);
    out.push_back(std::move(v));
  }
  return out;
}

int orchestrate(int runs) {
  const fs::path folder = fs::temp_directory_path() / ("halvoris-bench-" + std::to_string(getpid()));
  fs::create_directories(folder / "files");
  fs::create_directories(folder / "app");
  struct Cleanup {
    fs::path p;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(p, ec);
    }
  } cleanup{folder};

  const bool server = testkit::serverListening();
  const std::string host = testkit::serverPrefix().substr(0, testkit::serverPrefix().size() - 1);
  const long rows = totalRows();
  std::cout << "building a kind-1 report of " << rows << " rows in " << kTables.size() << " tables..." << std::endl;
  const std::string report = (folder / "K-bench.dat").string();
  const std::uintmax_t largest = buildReport((folder / "files").string(), report);
  fs::remove_all(folder / "files");
  std::cout << "report " << fs::file_size(report) / 1024 << " KB, largest table file " << largest / 1024 << " KB"
            << std::endl;

  std::cout << (withTriggers() ? "an AFTER INSERT trigger on every table" : "no triggers") << "; "
            << (server ? "the server at " + host + " listens"
                       : "no server at " + host + ": the server road is left out")
            << std::endl;
  if (const char* cpu = std::getenv("HALVORIS_BENCH_CPU"); cpu && *cpu)
    std::cout << "the server's threads and every phase kept on CPU " << cpu << std::endl;

  // The phases take turns; on a shared machine the fastest run of each is the one least disturbed.
  PhaseResult imp{1e300, 0, "-"}, plain{1e300, 0, "-"}, srv{1e300, 0, "-"}, full{1e300, 0, "-"};
  std::vector<Profile> profiles;
#ifdef HALVORIS_OLD_SERVER_CLIENT
  profiles = {{"fb25", "Firebird 2.5", 1e300, {}},
              {"fb21", "Firebird 2.1", 1e300, {}},
              {"fb20", "Firebird 2.0", 1e300, {}},
              {"fb15", "Firebird 1.5", 1e300, {}},
              {"ib6", "InterBase 6", 1e300, {}}};
#endif
  double copySeconds = 1e300;
  std::uintmax_t copyBytes = 0;
  const std::string app = (folder / "app").string() + "/";
  for (int run = 1; run <= runs; ++run) {
    const PhaseResult i = parse(runPhase({"--phase", "import", report, app}));
    const PhaseResult p = parse(runPhase({"--phase", "plain"}));
    const std::string fullOutput = runPhase({"--phase", "full", report, app});
    const PhaseResult f = parse(fullOutput);
    double copy = 0;
    std::istringstream copyLine(fullOutput.substr(fullOutput.find("copy ") + 5));
    if (fullOutput.find("copy ") == std::string::npos || !(copyLine >> copy >> copyBytes))
      throw std::runtime_error("unreadable phase output: " + fullOutput);
    std::printf("run %d: import %.2f s, plain loop %.2f s, over a full database %.2f s (its safety copy %.2f s)", run,
                i.seconds, p.seconds, f.seconds, copy);
    full = {std::min(full.seconds, f.seconds), std::max(full.peakKb, f.peakKb), "-"};
    copySeconds = std::min(copySeconds, copy);
    if (server) {
      const PhaseResult s = parse(runPhase({"--phase", "server", report, app}));
      std::printf(", through the server %.2f s (wire %s", s.seconds, s.wire.c_str());
      // The two processes' CPU beside the wall clock: their sum near the wall clock means that
      // each waits for the other, round trip after round trip.
      if (s.serverCpu >= 0) std::printf("; CPU: server %.2f s, client %.2f s", s.serverCpu, s.ownCpu);
      std::printf(")");
      srv = {std::min(srv.seconds, s.seconds), std::max(srv.peakKb, s.peakKb), s.wire};
    }
    for (Profile& pr : profiles) {
      const std::string output =
          runPhase({"--phase", "profile", report, app}, {std::string("HALVORIS_FBCLIENT=") + HALVORIS_OLD_SERVER_CLIENT,
                                                         std::string("HALVORIS_OLD_SERVER=") + pr.name});
      const PhaseResult r = parse(output);
      std::printf(", %s %.2f s", pr.name, r.seconds);
      pr.seconds = std::min(pr.seconds, r.seconds);
      pr.requests = requestLines(output);
    }
    std::printf("\n");
    std::fflush(stdout);
    imp = {std::min(imp.seconds, i.seconds), std::max(imp.peakKb, i.peakKb), "-"};
    plain = {std::min(plain.seconds, p.seconds), std::max(plain.peakKb, p.peakKb), "-"};
  }

  const double importRate = rows / imp.seconds, plainRate = rows / plain.seconds;
  const double ratio = importRate / plainRate;
  const long boundKb = static_cast<long>(largest / 1024) + 64 * 1024;
  std::printf("best of %d runs\n", runs);
  std::printf("import:     %9.0f rows/s (%.2f s)\n", importRate, imp.seconds);
  std::printf("plain loop: %9.0f rows/s (%.2f s)\n", plainRate, plain.seconds);
  std::printf("ratio:      %9.3f (target >= 0.95) %s\n", ratio, ratio >= 0.95 ? "met" : "MISSED");
  bool met = ratio >= 0.95;
  if (server) {
    const double serverRatio = srv.seconds / imp.seconds;
    std::printf("embedded:   %9.2f s\n", imp.seconds);
    std::printf("server:     %9.2f s (%.0f rows/s)\n", srv.seconds, rows / srv.seconds);
    // What Firebird 3's remote protocol allows: one round trip per block, each process waiting for
    // the other. With every process on one CPU that costs at most 1.6 times the embedded import;
    // under default scheduling the hops between CPUs of every round trip add what this machine's
    // scheduler makes of them, so that figure is shown, not judged.
    const char* cpu = std::getenv("HALVORIS_BENCH_CPU");
    if (cpu && *cpu) {
      std::printf("server / embedded: %.3f (target <= 1.6, every process on CPU %s) %s\n", serverRatio, cpu,
                  serverRatio <= 1.6 ? "met" : "MISSED");
      met = met && serverRatio <= 1.6;
    } else {
      std::printf(
          "server / embedded: %.3f (default scheduling: not judged; the target, <= 1.6, holds with "
          "HALVORIS_BENCH_CPU)\n",
          serverRatio);
    }
  }
  // The copy is judged against the import it protects: one over a database that holds rows.
  const double copyShare = copySeconds / full.seconds;
  std::printf("import over a full database: %.2f s\n", full.seconds);
  std::printf(
      "safety copy of the full database: %.2f s, %ju KB; / the import over it (which includes it): %.3f "
      "(target <= 0.333) %s\n",
      copySeconds, copyBytes / 1024, copyShare, copyShare <= 1.0 / 3 ? "met" : "MISSED");
  std::printf("safety copy / the report's import into an empty database: %.3f (not judged)\n",
              copySeconds / imp.seconds);
  met = met && copyShare <= 1.0 / 3;
  // The older servers, through the stand-in, embedded: rows per second and requests per row.
  double base25 = 0;
  for (const Profile& pr : profiles)
    if (std::string(pr.name) == "fb25") base25 = pr.seconds;
  for (const Profile& pr : profiles) {
    const std::string name = pr.name;
    std::printf("%-5s (%s, stand-in, embedded): %9.0f rows/s (%.2f s", pr.name, pr.server, rows / pr.seconds,
                pr.seconds);
    if ((name == "fb20" || name == "fb21") && base25 > 0) {
      const double r = pr.seconds / base25;
      std::printf(", %.2f x fb25, target <= 1.5 %s", r, r <= 1.5 ? "met" : "MISSED");
      met = met && r <= 1.5;
    }
    std::printf(")\n");
    for (const std::vector<long>& q : pr.requests) {
      long total = 0;
      for (std::size_t k = 2; k < 8; ++k) total += q[k];
      const double rowsOf = static_cast<double>(q[1]);
      const double perRow = total / rowsOf;
      const std::string table = q[0] == 0 ? "every table" : std::string(tableName(kKind, static_cast<int>(q[0])));
      std::printf(
          "      requests per row, %s: %.3f (prepare %.3f, execute %.3f, fetch %.3f, info %.3f, BLOB calls "
          "%.3f, other %.3f)",
          table.c_str(), perRow, q[2] / rowsOf, q[3] / rowsOf, q[4] / rowsOf, q[5] / rowsOf, q[6] / rowsOf,
          q[7] / rowsOf);
      if (q[0] == kConsecutiveEntry) {
        std::printf(" [consecutive keys, no triggers, no BLOBs: target <= 1.1 %s]", perRow <= 1.1 ? "met" : "MISSED");
        met = met && perRow <= 1.1;
      }
      std::printf("\n");
    }
  }
  std::printf("peak memory of the import: %ld KB, bound %ld KB (largest table file + 64 MB) %s\n", imp.peakKb, boundKb,
              imp.peakKb < boundKb ? "met" : "MISSED");
  std::printf("peak memory over a full database: %ld KB %s\n", full.peakKb, full.peakKb < boundKb ? "met" : "MISSED");
  return met && imp.peakKb < boundKb && full.peakKb < boundKb ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    ApplyLocaleFormats();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "--phase" && args[1] == "import")
      return importPhase(args[2], args[3], testkit::Road::Embedded);
    if (args.size() == 4 && args[0] == "--phase" && args[1] == "server")
      return importPhase(args[2], args[3], testkit::Road::Server);
    if (args.size() == 2 && args[0] == "--phase" && args[1] == "plain") return plainPhase();
    if (args.size() == 4 && args[0] == "--phase" && args[1] == "full") return fullPhase(args[2], args[3]);
    if (args.size() == 4 && args[0] == "--phase" && args[1] == "profile") return profilePhase(args[2], args[3]);
    // For profiling a phase by hand: the report alone.
    if (args.size() == 3 && args[0] == "--phase" && args[1] == "report") {
      fs::create_directories(args[2] + ".files");
      buildReport(args[2] + ".files", args[2]);
      fs::remove_all(args[2] + ".files");
      return 0;
    }
    if (args.empty()) return orchestrate(5);
    if (args.size() == 2 && args[0] == "--runs" && std::atoi(args[1].c_str()) > 0)
      return orchestrate(std::atoi(args[1].c_str()));
    std::cerr
        << "usage: bench_import [--runs N] | --phase report REPORT | --phase import|server REPORT APPDIR/ | --phase "
           "plain | --phase full REPORT APPDIR/\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "bench_import: " << e.what() << "\n";
    return 1;
  }
}
