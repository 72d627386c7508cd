#include "import/block_writer.h"

#include <algorithm>

#include "common/ascii_case.h"
#include "data/client/database.h"
#include "data/client/database_error.h"
#include "data/client/server_info.h"
#include "data/client/sql_type.h"

namespace halvoris {

namespace {

// The longest statement text the client API's 16-bit length carries (the engine itself took
// 10 MB, older servers do not).
constexpr std::size_t kMaxStatementText = 65535;
// Bytes of values one block execution carries inline; messages of 1 MB were measured to pass.
constexpr std::size_t kBlockBytes = 1 << 20;

void noteRefusal(db::Database& database, std::string form, const std::exception& e, std::string instead) {
  if (const auto* d = dynamic_cast<const db::DatabaseError*>(&e))
    database.noteRefusal(std::move(form), *d, std::move(instead));
  else
    database.noteRefusal(std::move(form), db::DatabaseError(e.what(), 0, 0, ""), std::move(instead));
}

}  // namespace

BlockWriter::BlockWriter(CopyComponents& c, std::string_view tableName, std::string_view keyField,
                         std::size_t tableRows, CopyProgress& progress)
    : progress_(progress),
      table_(tableName),
      keyed_(!keyField.empty()),
      single_(c.IBQDB),
      database_(c.database),
      firstRefusal_(c.database.refusals().size()),
      refusalsSeen_(firstRefusal_) {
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
  if (keyed_ && !generator_->stepsInClient()) {
    oneByOne += "，生成器一步推进到键值";
  } else if (keyed_) {
    oneByOne += triggers_.value_or(false) ? "，表有触发器：生成器在每行之前推进（先加 1，不够再按算好的步长）"
                                          : "，生成器的步长在本地算出，只在表尾（及键值为空的行之前）一次推进到位";
  }
  std::string r = road_.empty() ? oneByOne : gaveUpBlocks_ ? road_ + "，此后" + oneByOne : road_;
  const std::vector<db::Refusal>& refused = database_.refusals();
  for (std::size_t i = firstRefusal_; i < refused.size(); ++i)
    r += (i == firstRefusal_ ? "；服务器拒绝: " : "；") + refused[i].text();
  return r;
}

void BlockWriter::noteRoad() {
  if (database_.refusals().size() == refusalsSeen_) return;
  refusalsSeen_ = database_.refusals().size();
  progress_.report.road = road();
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

void BlockWriter::finish() {
  flush();
  if (keyed_) generator_->catchUp();
  progress_.report.road = road();
}

// The block's text for `rows` rows; its parameters: HN (rows in use), HL (last), and per row Kr
// (its key) and Pr_c (its columns' values). It returns HV, where the generator ended, when
// `returning`.
std::string BlockWriter::blockText(std::size_t rows, bool maxvalue, bool returning) const {
  std::string columnList;
  for (const std::string& n : names_) columnList += (columnList.empty() ? "" : ", ") + n;
  std::string inputs = "HN INTEGER = :HN", body;
  if (keyed_) {
    inputs += ", HL BIGINT = :HL";
    body = "HV = :HL; ";
  }
  const std::string end = returning ? "begin suspend; exit; end " : "exit; ";
  for (std::size_t r = 0; r < rows; ++r) {
    const std::string row = std::to_string(r);
    if (r > 0) body += "if (:HN = " + row + ") then " + end;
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
  const std::string head = "execute block (" + inputs + ") ";
  if (returning) return head + "returns (HV BIGINT) as begin " + body + "suspend; end";
  return head + "as " + (keyed_ ? "declare variable HV BIGINT; " : "") + "begin " + body + "end";
}

void BlockWriter::planBlock(std::size_t rows) {
  for (const std::string& t : types_)
    if (t.empty()) return;  // a type the block cannot declare
  if (!database_.server().can.executeBlock) return;
  bool maxvalue = database_.server().can.maxvalue;
  // Without a key there is nothing to return.
  const bool returning = keyed_ && database_.server().can.returningBlockRepeats;
  std::string sql = blockText(rows, maxvalue, returning);
  while (rows >= 2 && sql.size() > kMaxStatementText) {
    rows = std::min(rows - 1, rows * kMaxStatementText / sql.size());
    sql = blockText(rows, maxvalue, returning);
  }
  if (rows < 2) return;  // one row is the plain INSERT's
  auto block = std::make_unique<db::Statement>(database_);
  try {
    block->prepare(sql);
  } catch (const db::DatabaseError& e) {
    // A refused MAXVALUE falls back to CASE at once (and stays so for the connection); any
    // other refusal: the engine takes no such block, the rows go one by one.
    if (!keyed_ || !maxvalue) {
      database_.noteRefusal("EXECUTE BLOCK", e, "逐行写入");
      return;
    }
    try {
      block->prepare(blockText(rows, false, returning));
    } catch (const db::DatabaseError& e2) {
      database_.noteRefusal("EXECUTE BLOCK", e2, "逐行写入");
      return;
    }
    database_.refuseMaxvalue();
    database_.noteRefusal("块内的 MAXVALUE", e, "改用 CASE");
    maxvalue = false;
  }
  block_ = std::move(block);
  returning_ = returning;
  road_ = "每块至多 " + std::to_string(rows) + " 行（EXECUTE BLOCK" +
          (keyed_ ? maxvalue ? "，生成器在块内用 MAXVALUE 推进" : "，生成器在块内用 CASE 推进" : "") +
          (keyed_ && !returning ? "，块后读生成器" : "") + "）";
  rowsParam_ = block_->paramIndex("HN");
  lastParam_ = block_->paramIndex("HL");
  keyParam_.clear();
  valueParam_.clear();
  for (std::size_t r = 0; r < rows; ++r) {
    const std::string row = std::to_string(r);
    keyParam_.push_back(keyed_ ? block_->paramIndex("K" + row) : -1);
    std::vector<int> params;
    for (std::size_t i = 0; i < names_.size(); ++i)
      params.push_back(block_->paramIndex("P" + row + "_" + std::to_string(i)));
    valueParam_.push_back(std::move(params));
  }
  filled_ = 0;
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
      if (!block_->fitsParam(p, row.values[i])) return false;
      block_->setParam(p, row.values[i]);
    }
    if (keyed_) block_->setParam(keyParam_[slot], Value(row.key));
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
    for (int p : valueParam_[slot]) block_->setParam(p, Value());
    if (keyed_) block_->setParam(keyParam_[slot], Value());
  }
  filled_ = n;
  block_->setParam(rowsParam_, Value(static_cast<std::int64_t>(n)));
  std::int64_t highest = last_;
  if (keyed_) {
    // Advances worked out here for rows that went alone come first.
    generator_->catchUp();
    block_->setParam(lastParam_, Value(last_));
    for (std::size_t r = from; r < to; ++r) highest = std::max(highest, rows[r].key);
  }
  // Until a row is found failing, a failure of the block is the first row's.
  progress_.at(rows[from].position, keyed_ ? std::optional<std::int64_t>(rows[from].key) : std::nullopt);
  try {
    if (returning_)
      block_->executeSingleton();
    else
      block_->execute();
  } catch (const std::exception& e) {
    const auto* d = dynamic_cast<const db::DatabaseError*>(&e);
    if (returning_ && d && db::cursorStillOpen(*d)) {
      // The server runs a returning block once per handle: the block that returns nothing runs
      // on every execution; refused before it ran, these rows go again in that form.
      database_.refuseReturningBlockRepeats();
      database_.noteRefusal("再次执行带返回值的 EXECUTE BLOCK", *d, "改用不带返回值的块，块后读生成器");
      const std::size_t size = blockRows_;
      blockRows_ = 0;
      planBlock(size);
      noteRoad();
      if (blockRows_ == 0) {
        gaveUpBlocks_ = true;
        for (std::size_t r = from; r < to; ++r) writeAlone(rows[r]);
        return;
      }
      for (std::size_t r = from; r < to; ++r) bind(r - from, rows[r]);
      runBlock(rows, from, to);
      return;
    }
    // The engine undid the block's rows, not its generator steps: the generator tells how far
    // the advances got. The rows go again one by one from there, which finds the failing row
    // and lets it fail with the engine's own message; rows whose advance the generator already
    // shows take no further step.
    if (keyed_) last_ = std::max(last_, generator_->current());
    for (std::size_t r = from; r < to; ++r) writeAlone(rows[r]);
    // Every row went in on its own: the engine takes the rows but not the block.
    noteRefusal(database_, "EXECUTE BLOCK", e, "此后逐行写入");
    blockRows_ = 0;
    gaveUpBlocks_ = true;
    progress_.report.road = road();
    return;
  }
  if (keyed_) {
    if (returning_) {
      last_ = block_->value(0).asInt();
    } else if (highest > last_) {
      // A key ahead of `last` took an advance: the generator stands where the last one left it.
      last_ = generator_->current();
    }
    generator_->forget();
  }
  progress_.report.rowsInserted += static_cast<std::int64_t>(n);
  noteRoad();
}

// Whether the table has triggers, which may see the generator as each row goes in.
bool BlockWriter::hasTriggers() {
  if (!triggers_) {
    // The name comes from the catalogue; stored unquoted, upper-cased.
    const std::string name = asciiUpper(table_);
    triggers_ = database_
                    .selectInteger("select count(*) from RDB$TRIGGERS where RDB$RELATION_NAME = '" + name +
                                   "' and (RDB$TRIGGER_INACTIVE is null or RDB$TRIGGER_INACTIVE = 0)")
                    .value_or(0) > 0;
    progress_.report.road = road();
  }
  return *triggers_;
}

// One row on its own: the generator's advance, then the plain INSERT.
void BlockWriter::writeAlone(const PendingRow& r) {
  progress_.at(r.position, keyed_ ? std::optional<std::int64_t>(r.key) : std::nullopt);
  const bool later = keyed_ && generator_->stepsInClient();
  if (later && hasTriggers()) {
    // A trigger may see the generator, and move it: each row's advance is made before its
    // insert, from where the generator then stands.
    generator_->catchUp();
    generator_->advanceTo(r.key, last_);
  } else if (later) {
    generator_->advanceLater(r.key, last_);
    if (r.keyNull) generator_->catchUp();
  } else if (keyed_) {
    const bool inClient = generator_->stepsInClient();
    generator_->advanceTo(r.key, last_);
    if (generator_->stepsInClient() != inClient) progress_.report.road = road();
  }
  try {
    // The engine's message of a text too long names no column; the column is known here.
    for (std::size_t i = 0; i < r.values.size() && progress_.column.empty(); ++i)
      if (!single_.fitsParam(static_cast<int>(i), r.values[i])) progress_.column = names_[i];
    for (std::size_t i = 0; i < r.values.size(); ++i) single_.setParam(static_cast<int>(i), r.values[i]);
    single_.execute();
  } catch (...) {
    // The generator ends where the loop leaves it after the failing row's advance.
    if (later) {
      try {
        generator_->catchUp();
      } catch (const std::exception&) {
        // The row's own failure is the one to report.
      }
    }
    throw;
  }
  ++progress_.report.rowsInserted;
  noteRoad();
}

}  // namespace halvoris
