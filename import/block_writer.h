#pragma once
// Writes the rows of a table that takes the file's rows as they are (keyed or not, with triggers
// or not). Rows travel several to an EXECUTE BLOCK that takes, row after row, the row's generator
// advance and then its INSERT, so that a trigger sees the generator where the row-by-row loop
// puts it and the generator ends where the loop puts it. The block returns where the generator
// ended only where the server runs such a block again on its handle (Firebird 2.5 on); elsewhere
// it returns nothing and the generator is read after it. Where the block cannot be had (dialect 1,
// a column type it cannot declare, a server without EXECUTE BLOCK) rows go one by one.
//
// One by one on a server that has no statement measuring the generator's distance to a key
// (before Firebird 2.1), each request is costly: the advances are worked out here and the
// generator is moved only where something can see it: before each row of a table with triggers,
// before a row whose key is NULL, before a failure is reported and at the table's end. Elsewhere a
// row costs its INSERT alone.
//
// A failing block is written again row by row, which finds the failing row; a row whose value
// does not go into the block's parameter as it is (text longer than its column, a value that does
// not convert) is written alone, after the rows before it. So the failure carries the engine's own
// message. After a failure the generator stands where the advances up to the failing row took it:
// never below where it stood, never above where a complete copy puts it. (A handler around each
// insert would keep the rows before a failing one without a second pass, but its savepoint per
// row cost the embedded road about 4 %.)

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/value.h"
#include "data/client/statement.h"
#include "import/copy_rows.h"
#include "import/key_generator.h"
#include "import/table_copy.h"

namespace halvoris {

// A row of a table waiting to be written: its value per column (in the plain INSERT's parameter
// order), its key and its position among the source's rows.
struct PendingRow {
  std::vector<Value> values;
  std::int64_t key = 0;
  bool keyNull = false;  // the key field held NULL (the key reads as 0)
  std::int64_t position = 0;
};

class BlockWriter {
 public:
  // The plain INSERT is prepared in c.IBQDB, the target's columns described in c.IBQTest.
  BlockWriter(CopyComponents& c, std::string_view tableName, std::string_view keyField, std::size_t tableRows,
              CopyProgress& progress);

  std::size_t columnCount() const { return names_.size(); }

  // How the rows went: in blocks, or one by one, and how the generator moved.
  std::string road() const;

  void add(PendingRow row);

  // Writes what waits (when the block is full).
  void flush();
  // Writes what waits and brings the generator to where the rows put it: at the table's end, and
  // before a failure that comes after these rows.
  void finish();

 private:
  std::string blockText(std::size_t rows, bool maxvalue, bool returning) const;
  void planBlock(std::size_t rows);
  static std::size_t inlineBytes(const PendingRow& row);
  bool bind(std::size_t slot, const PendingRow& row);
  void runBlock(const std::vector<PendingRow>& rows, std::size_t from, std::size_t to);
  void writeAlone(const PendingRow& r);
  bool hasTriggers();
  void noteRoad();

  CopyProgress& progress_;
  std::string table_;
  bool keyed_;
  db::Statement& single_;
  db::Database& database_;
  std::unique_ptr<db::Statement> block_;
  std::optional<KeyGenerator> generator_;
  std::string generatorName_;
  std::vector<std::string> names_, types_;
  std::size_t blockRows_ = 0;  // 0: row by row
  std::size_t filled_ = 0;     // slots that may hold values from a binding
  int rowsParam_ = -1, lastParam_ = -1;
  std::vector<int> keyParam_;
  std::vector<std::vector<int>> valueParam_;
  std::vector<PendingRow> pending_;
  std::int64_t last_ = -1;
  std::string road_;        // the block's, when one is prepared
  bool returning_ = false;  // the block returns where the generator ended
  bool gaveUpBlocks_ = false;
  std::optional<bool> triggers_;
  std::size_t firstRefusal_ = 0;  // the connection's refusals from here on are this table's
  std::size_t refusalsSeen_ = 0;
};

}  // namespace halvoris
