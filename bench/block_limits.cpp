// Probes the engine's limits that decide how many rows one EXECUTE BLOCK may carry: parameters per
// statement, the size of its input message, the length of its text, and what a handler per row
// costs. `block_limits [host:]FOLDER` works on a fresh database in FOLDER (embedded without a host;
// "localhost:/tmp/x" goes through the server, which must be able to write there).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/client/client_library.h"
#include "data/client/database.h"
#include "data/client/login.h"
#include "data/client/statement.h"
#include "data/client/status.h"
#include "data/client/transaction.h"

using namespace halvoris;

namespace {

// Both handles start at 0 because CREATE DATABASE runs without a connection and fills dbh itself.
// It is detached again so that main opens the file like an existing one. The statement fails if
// limits.fdb is already in the folder.
void createDatabase(const std::string& path, const db::DbLogin& login) {
  auto lib = db::ClientLibrary::shared();
  ISC_STATUS_ARRAY st;
  isc_db_handle dbh = 0;
  isc_tr_handle trh = 0;
  const std::string create = "CREATE DATABASE '" + path + "' USER '" + login.user + "' PASSWORD '" + login.password +
                             "' DEFAULT CHARACTER SET NONE";
  lib->isc_dsql_execute_immediate(st, &dbh, &trh, 0, create.c_str(), 3, nullptr);
  db::check(*lib, st);
  lib->isc_detach_database(st, &dbh);
  db::check(*lib, st);
}

// Turns an exception into text, so a limit that is hit becomes a line of the results and the probe
// goes on.
std::string outcome(const std::function<void()>& f) {
  try {
    f();
    return "ok";
  } catch (const std::exception& e) {
    return std::string("FAILS: ") + e.what();
  }
}

// A block of n parameters of `type`, each assigned once.
std::string blockOf(int n, const std::string& type) {
  // For n = 2 and INTEGER: "execute block (P0 INTEGER = :P0, P1 INTEGER = :P1) returns (R INTEGER)
  // as begin R = :P0; R = :P1; suspend; end".
  std::string in, body;
  for (int i = 0; i < n; ++i) {
    in += (i ? ", P" : "P") + std::to_string(i) + " " + type + " = :P" + std::to_string(i);
    // Only the first four parameters are read, so beyond n = 4 the text grows by the declarations
    // alone.
    if (i < 4) body += "R = :P" + std::to_string(i) + "; ";
  }
  return "execute block (" + in + ") returns (R " + type + ") as begin " + body + "suspend; end";
}

double seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

// Runs the probes one after another on a single connection. Errors inside outcome are printed as
// results; any other exception ends the run with exit code 1, and a wrong argument count gives 2.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: block_limits [host:]FOLDER\n");
    return 2;
  }
  const std::string where = argv[1];
  // A host stays in front as part of the connection string: "localhost:/tmp/x" becomes
  // "localhost:/tmp/x/limits.fdb".
  const std::string path = where + "/limits.fdb";
  const db::DbLogin login = db::dbLoginFromEnvironment();
  try {
    createDatabase(path, login);
    db::Database d;
    d.open(path, login);

    std::printf("parameters per statement (INTEGER), within the text limit:\n");
    for (int n : {1000, 2000, 2700}) {
      // A new statement for each size, so a refused prepare leaves nothing behind for the next
      // one.
      db::Statement s(d);
      std::printf("  %6d: %s\n", n, outcome([&] { s.prepare(blockOf(n, "INTEGER")); }).c_str());
    }

    std::printf("declared input message (VARCHAR(32765) parameters):\n");
    for (int n : {1, 2, 3, 4, 8, 32}) {
      db::Statement s(d);
      std::string r = outcome([&] {
        s.prepare(blockOf(n, "VARCHAR(32765) CHARACTER SET NONE"));
        for (int i = 0; i < n; ++i) s.setParam(i, Value::text(std::string(32765, 'x')));
        s.executeSingleton();
      });
      // A VARCHAR takes two bytes of length besides its data, so 32765 counts as 32767 and two
      // parameters make 65534.
      std::printf("  %2d x 32767 bytes = %7d bytes: %s\n", n, n * 32767, r.c_str());
    }
    std::printf("declared input message (VARCHAR(1000) parameters):\n");
    // The sizes close in on 64 KB: 65 x 1002 = 65130 is still below 65536, while 66 x 1002 = 66132
    // is above it.
    for (int n : {60, 64, 65, 66, 200, 1000}) {
      db::Statement s(d);
      std::string r = outcome([&] {
        s.prepare(blockOf(n, "VARCHAR(1000) CHARACTER SET NONE"));
        for (int i = 0; i < n; ++i) s.setParam(i, Value::text(std::string(1000, 'x')));
        s.executeSingleton();
      });
      std::printf("  %4d x 1002 bytes = %7d bytes: %s\n", n, n * 1002, r.c_str());
    }
    std::printf("BLOB parameters sent inline (as VARCHAR), 32 of them:\n");
    // With two length bytes each, 32 values of 2000 bytes make 64064 and 32 of 4000 make 128064,
    // so the steps lie on both sides of 64 KB.
    for (int bytes : {1000, 2000, 4000, 32765}) {
      db::Statement s(d);
      std::string r = outcome([&] {
        s.prepare(blockOf(32, "BLOB SUB_TYPE 0"));
        for (int i = 0; i < 32; ++i) s.setParam(i, Value::bytes(std::string(static_cast<std::size_t>(bytes), 'y')));
        s.executeSingleton();
      });
      std::printf("  32 x %5d bytes = %7d bytes: %s\n", bytes, 32 * (bytes + 2), r.c_str());
    }

    std::printf("statement text (client layer's limit is the API's 16-bit length):\n");
    for (int kb : {32, 63, 64}) {
      db::Statement s(d);
      std::string sql = "execute block returns (R integer) as begin R = 1; ";
      while (sql.size() < static_cast<std::size_t>(kb) * 1024 - 16) sql += "R = R + 1; ";
      // The padding stops at the first length no more than 16 bytes short of the target, which
      // leaves room for this ending of 12. For 64 the whole text comes to 65534 bytes, just within
      // a 16-bit length.
      sql += "suspend; end";
      std::printf("  %6zu bytes: %s\n", sql.size(), outcome([&] { s.prepare(sql); }).c_str());
    }

    // Past 64 KB only through the API's "NUL-terminated" length of 0.
    std::printf("statement text through the API with length 0:\n");
    for (int kb : {70, 200, 1000, 11000}) {
      // Calls the client library directly, since db::Statement is held to the 16-bit length the
      // previous probe tests.
      const db::ClientLibrary& lib = d.library();
      std::string sql = "execute block returns (R integer) as begin R = 1; ";
      while (sql.size() < static_cast<std::size_t>(kb) * 1024 - 16) sql += "R = R + 1; ";
      sql += "suspend; end";
      ISC_STATUS_ARRAY st;
      isc_stmt_handle h = 0;
      lib.isc_dsql_allocate_statement(st, d.handle(), &h);
      db::check(lib, st);
      const std::string r = outcome([&] {
        lib.isc_dsql_prepare(st, d.transaction().handle(), &h, 0, sql.c_str(), 3, nullptr);
        // Checked inside outcome, so a refusal is printed and the statement handle is still
        // dropped below.
        db::check(lib, st);
      });
      std::printf("  %8zu bytes: %s\n", sql.size(), r.c_str());
      lib.isc_dsql_free_statement(st, &h, DSQL_drop);
    }

    // Rows per block: 40,000 rows of ten columns (a 300-byte BLOB inline), a handler around each insert.
    {
      db::Statement ddl(d);
      ddl.prepare(
          "create table R (A integer, B varchar(40), C double precision, D date, E bigint, F numeric(15,2), "
          "G varchar(100), H timestamp, I smallint, J blob sub_type 0)");
      ddl.execute();
      // The new table can be used by later statements only after a commit; the retaining form
      // keeps the transaction going for them.
      d.transaction().commitRetaining();
    }
    const char* types[] = {"INTEGER",       "VARCHAR(40)",  "DOUBLE PRECISION", "DATE",     "BIGINT",
                           "NUMERIC(15,2)", "VARCHAR(100)", "TIMESTAMP",        "SMALLINT", "BLOB SUB_TYPE 0"};
    const int rows = 40000;
    struct Variant {
      int per;
      int columns;  // the first n of the ten
      bool handler;
      const char* blobType = "BLOB SUB_TYPE 0";  // of the tenth column's parameter
    };
    const char* inlineBlob = "VARCHAR(32765) CHARACTER SET OCTETS";
    // Each entry after the block sizes changes one setting of {40, 10, true}: the handler, the
    // BLOB's parameter type or the number of columns. Every block size divides 40000, so rows /
    // per drops no rows.
    for (Variant v : {Variant{1, 10, true},
                      {5, 10, true},
                      {10, 10, true},
                      {20, 10, true},
                      {40, 10, true},
                      {80, 10, true},
                      {40, 10, false},
                      {40, 10, true, inlineBlob},
                      {40, 9, true},
                      {40, 5, true},
                      {40, 1, true}}) {
      // types outlives the loop's turn, so the tenth entry is set anew for each variant.
      types[9] = v.blobType;
      const int per = v.per;
      std::string in, body;
      for (int r = 0; r < per; ++r) {
        std::string values, names;
        for (int c = 0; c < v.columns; ++c) {
          // Row 2, column 3 gives "P2_3 DATE = :P2_3" in the declarations and column D in the
          // insert.
          const std::string p = "P" + std::to_string(r) + "_" + std::to_string(c);
          in += std::string(in.empty() ? "" : ", ") + p + " " + types[c] + " = :" + p;
          values += std::string(c ? ", :" : ":") + p;
          names += std::string(c ? ", " : "") + static_cast<char>('A' + c);
        }
        const std::string insert = "insert into R (" + names + ") values (" + values + "); ";
        // The handler puts the row's number, counted from 1, in F, returns it and leaves the
        // block; F stays 0 when every insert succeeds.
        body += v.handler
                    ? "begin " + insert + "when any do begin F = " + std::to_string(r + 1) + "; suspend; exit; end end "
                    : insert;
      }
      db::Statement s(d);
      const std::string sql = "execute block (" + in + ") returns (F integer) as begin F = 0; " + body + "suspend; end";
      // 65535 is the largest length 16 bits can hold.
      if (sql.size() > 65535) {
        std::printf("%3d rows to a block: text %zu bytes, too long\n", per, sql.size());
        continue;
      }
      // The time covers one prepare, building and binding the values and every execution, but no
      // commit.
      const double t = seconds([&] {
        s.prepare(sql);
        for (int b = 0; b < rows / per; ++b) {
          for (int r = 0; r < per; ++r) {
            // Numbers the rows across blocks: block 2 of 40 rows, row 5, gives 85.
            const std::int64_t i = b * per + r;
            const Value values[] = {Value(i),
                                    Value::text("some text of a row"),
                                    Value(1.5),
                                    Value(Date::fromYmd(2024, 1, 2)),
                                    Value(i * 1000),
                                    Value(Decimal{"1234.50"}),
                                    Value::text("a longer text of the row, sixty bytes or so, to fill it"),
                                    Value(DateTime{Date::fromYmd(2024, 1, 2), Time::fromHms(1, 2, 3)}),
                                    Value(std::int64_t{7}),
                                    Value::bytes(std::string(300, 'z'))};
            // Must follow the order in which the parameters were declared, row by row: with ten
            // columns, row 2, column 3 is parameter 23.
            for (int c = 0; c < v.columns; ++c) s.setParam(v.columns * r + c, values[c]);
          }
          s.executeSingleton();
        }
      });
      std::printf("%3d rows to a block, %2d columns, %s%s (text %5zu bytes): %d rows in %.3f s\n", per, v.columns,
                  v.handler ? "a handler per row" : "no handler",
                  v.columns == 10 ? (std::string(", the BLOB as ") + v.blobType).c_str() : "", sql.size(), rows, t);
    }
    // Discards the inserted rows; the table stays, being committed already. Nothing empties R
    // between variants, so later ones insert into a fuller table.
    d.transaction().rollback();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "block_limits: %s\n", e.what());
    return 1;
  }
  return 0;
}
