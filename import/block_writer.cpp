#include "import/block_writer.h"

#include <algorithm>

#include "data/client/database_error.h"
#include "data/client/sql_type.h"

namespace halvoris {

namespace {

// The longest statement text the client API's 16-bit length carries (the engine itself took
// 10 MB, older servers do not).
constexpr std::size_t kMaxStatementText = 65535;
// Bytes of values one block execution carries inline; messages of 1 MB were measured to pass.
constexpr std::size_t kBlockBytes = 1 << 20;

}  // namespace

BlockWriter::BlockWriter(CopyComponents& c, std::string_view tableName, std::string_view keyField,
                         std::size_t tableRows, CopyProgress& progress)
    : progress_(progress), table_(tableName), keyed_(!keyField.empty()), single_(c.IBQDB), block_(c.database) {
  for (int i = 0; i < c.IBQTest.columnCount(); ++i) {
    names_.push_back(c.IBQTest.columnName(i));
    types_.push_back(db::sqlTypeName(c.IBQTest.column(i), db::TypeSpelling::Declaration));
  }
  if (keyed_) {
    generator_.emplace(c.database, tableName);
    generatorName_ = generator_->name();
  }
  if (c.database.dialect() >= 3) planBlock(std::min(kMaxBlockRows, tableRows));
  progress_.report.road = road();
}

std::string BlockWriter::road() const {
  std::string oneByOne = "逐行";
  if (keyed_)
    oneByOne += generator_->stepsInClient() ? "，生成器先加 1，不够再按算好的步长推进" : "，生成器一步推进到键值";
  if (road_.empty()) return oneByOne;
  return fellBack_ ? road_ + "，块被拒后" + oneByOne : road_;
}

void BlockWriter::add(PendingRow row) {
  pending_.push_back(std::move(row));
  if (pending_.size() >= std::max<std::size_t>(blockRows_, 1)) flush();
}

void BlockWriter::flush() {
  std::vector<PendingRow> rows = std::move(pending_);
  pending_.clear();
  std::size_t from = 0;
  while (from < rows.size()) {
    if (blockRows_ == 0) {
      writeAlone(rows[from++]);
      continue;
    }
    // Bind as many rows as the block and its byte budget take; a row that cannot be bound goes alone.
    std::size_t to = from, bytes = 0;
    bool alone = false;
    for (; to < rows.size() && to - from < blockRows_; ++to) {
      const std::size_t b = inlineBytes(rows[to]);
      if (to > from && bytes + b > kBlockBytes) break;
      if (!bind(to - from, rows[to])) {
        alone = true;
        break;
      }
      bytes += b;
    }
    if (to > from) {
      runBlock(rows, from, to);
      from = to;
    }
    if (alone) writeAlone(rows[from++]);
  }
}

// The block's text for `rows` rows; its parameters: HN (rows in use), HL (last), and per row Kr
// (its key) and Pr_c (its columns' values).
std::string BlockWriter::blockText(std::size_t rows, bool maxvalue) const {
  std::string columnList;
  for (const std::string& n : names_) columnList += (columnList.empty() ? "" : ", ") + n;
  std::string inputs = "HN INTEGER = :HN, HL BIGINT = :HL", body = "HV = :HL; ";
  for (std::size_t r = 0; r < rows; ++r) {
    const std::string row = std::to_string(r);
    if (r > 0) body += "if (:HN = " + row + ") then begin suspend; exit; end ";
    if (keyed_) {
      inputs += ", K" + row + " BIGINT = :K" + row;
      // The distance from where the generator stands, at least 1; servers before Firebird 2.1
      // know no MAXVALUE, and CASE says the same.
      const std::string k = ":K" + row, distance = k + " - GEN_ID(" + generatorName_ + ", 0)";
      body += "if (" + k + " > HV) then HV = GEN_ID(" + generatorName_ + ", " +
              (maxvalue ? "maxvalue(1, " + distance + ")"
                        : "case when " + distance + " > 1 then " + distance + " else 1 end") +
              "); ";
    }
    std::string values;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      const std::string p = "P" + row + "_" + std::to_string(i);
      inputs += ", " + p + " " + types_[i] + " = :" + p;
      values += (i ? ", :" : ":") + p;
    }
    body += "insert into " + table_ + " (" + columnList + ") values (" + values + "); ";
  }
  return "execute block (" + inputs + ") returns (HV BIGINT) as begin " + body + "suspend; end";
}

void BlockWriter::planBlock(std::size_t rows) {
  for (const std::string& t : types_)
    if (t.empty()) return;  // a type the block cannot declare
  db::Database& database = block_.database();
  if (!database.server().can.executeBlock) return;
  bool maxvalue = database.server().can.maxvalue;
  std::string sql = blockText(rows, maxvalue);
  while (rows >= 2 && sql.size() > kMaxStatementText) {
    rows = std::min(rows - 1, rows * kMaxStatementText / sql.size());
    sql = blockText(rows, maxvalue);
  }
  if (rows < 2) return;  // one row is the plain INSERT's
  try {
    block_.prepare(sql);
  } catch (const db::DatabaseError&) {
    // A refused MAXVALUE falls back to CASE at once (and stays so for the connection); any
    // other refusal: the engine takes no such block, the rows go one by one.
    if (!keyed_ || !maxvalue) return;
    try {
      block_.prepare(blockText(rows, false));
    } catch (const db::DatabaseError&) {
      return;
    }
    database.refuseMaxvalue();
    maxvalue = false;
  }
  road_ = "每块至多 " + std::to_string(rows) + " 行（EXECUTE BLOCK" +
          (keyed_ ? maxvalue ? "，生成器在块内用 MAXVALUE 推进" : "，生成器在块内用 CASE 推进" : "") + "）";
  rowsParam_ = block_.paramIndex("HN");
  lastParam_ = block_.paramIndex("HL");
  for (std::size_t r = 0; r < rows; ++r) {
    const std::string row = std::to_string(r);
    keyParam_.push_back(keyed_ ? block_.paramIndex("K" + row) : -1);
    std::vector<int> params;
    for (std::size_t i = 0; i < names_.size(); ++i)
      params.push_back(block_.paramIndex("P" + row + "_" + std::to_string(i)));
    valueParam_.push_back(std::move(params));
  }
  blockRows_ = rows;
}

std::size_t BlockWriter::inlineBytes(const PendingRow& row) {
  std::size_t n = 0;
  for (const Value& v : row.values)
    n += v.type() == Value::Type::Text || v.type() == Value::Type::Bytes ? std::min(v.asBytes().size(), db::kMaxInline)
                                                                         : 8;
  return n;
}

// Binds the row into the block's slot; false when a value would not go in as it is.
bool BlockWriter::bind(std::size_t slot, const PendingRow& row) {
  filled_ = std::max(filled_, slot + 1);
  try {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      const int p = valueParam_[slot][i];
      if (!block_.fitsParam(p, row.values[i])) return false;
      block_.setParam(p, row.values[i]);
    }
    if (keyed_) block_.setParam(keyParam_[slot], Value(row.key));
  } catch (const db::DatabaseError&) {
    return false;
  }
  return true;
}

// Runs the block over rows [from, to), bound in its first slots.
void BlockWriter::runBlock(const std::vector<PendingRow>& rows, std::size_t from, std::size_t to) {
  const std::size_t n = to - from;
  // Slots bound before and not in use now would carry their values (and write their BLOBs).
  for (std::size_t slot = n; slot < filled_; ++slot) {
    for (int p : valueParam_[slot]) block_.setParam(p, Value());
    if (keyed_) block_.setParam(keyParam_[slot], Value());
  }
  filled_ = n;
  block_.setParam(rowsParam_, Value(static_cast<std::int64_t>(n)));
  block_.setParam(lastParam_, Value(last_));
  // Until a row is found failing, a failure of the block is the first row's.
  progress_.at(rows[from].position, keyed_ ? std::optional<std::int64_t>(rows[from].key) : std::nullopt);
  try {
    block_.executeSingleton();
  } catch (const std::exception&) {
    // The engine undid the block's rows, not its generator steps: the generator tells how far
    // the advances got. The rows go again one by one from there, which finds the failing row
    // and lets it fail with the engine's own message; rows whose advance the generator already
    // shows take no further step.
    if (keyed_) last_ = std::max(last_, generator_->current());
    for (std::size_t r = from; r < to; ++r) writeAlone(rows[r]);
    blockRows_ = 0;  // the engine takes the rows but not the block: one by one from here on
    fellBack_ = true;
    progress_.report.road = road();
    return;
  }
  if (keyed_) last_ = block_.value(0).asInt();
  progress_.report.rowsInserted += static_cast<std::int64_t>(n);
}

// One row on its own: the generator's advance, then the plain INSERT.
void BlockWriter::writeAlone(const PendingRow& r) {
  progress_.at(r.position, keyed_ ? std::optional<std::int64_t>(r.key) : std::nullopt);
  if (keyed_) {
    const bool inClient = generator_->stepsInClient();
    generator_->advanceTo(r.key, last_);
    if (generator_->stepsInClient() != inClient) progress_.report.road = road();
  }
  // The engine's message of a text too long names no column; the column is known here.
  for (std::size_t i = 0; i < r.values.size() && progress_.column.empty(); ++i)
    if (!single_.fitsParam(static_cast<int>(i), r.values[i])) progress_.column = names_[i];
  for (std::size_t i = 0; i < r.values.size(); ++i) single_.setParam(static_cast<int>(i), r.values[i]);
  single_.execute();
  ++progress_.report.rowsInserted;
}

}  // namespace halvoris
