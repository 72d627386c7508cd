#include "data/client/statement.h"

#include <iberror.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "common/ascii_case.h"
#include "data/client/bind.h"
#include "data/client/database.h"
#include "data/client/named_params.h"
#include "data/client/sql_type.h"
#include "data/client/status.h"
#include "data/client/transaction.h"

namespace halvoris::db {

namespace {

// Storage of an XSQLDA of n variables.
class Sqlda {
 public:
  // Allocates in units of max_align_t so that the structure is aligned. The old block is freed, so
  // pointers into it end here. sqln is the room offered to the engine; sqld, which the engine
  // sets, starts at 0.
  void resize(int n) {
    const std::size_t bytes = XSQLDA_LENGTH(std::max(n, 1));
    mem_.reset(new std::max_align_t[(bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)]);
    std::memset(mem_.get(), 0, bytes);
    get()->version = SQLDA_VERSION1;
    get()->sqln = static_cast<ISC_SHORT>(std::max(n, 1));
  }
  XSQLDA* get() { return reinterpret_cast<XSQLDA*>(mem_.get()); }
  const XSQLDA* get() const { return reinterpret_cast<const XSQLDA*>(mem_.get()); }
  XSQLVAR& var(int i) { return get()->sqlvar[i]; }
  const XSQLVAR& var(int i) const { return get()->sqlvar[i]; }
  // Zero before the first resize(), when there is no block to read.
  int count() const { return mem_ ? get()->sqld : 0; }

 private:
  std::unique_ptr<std::max_align_t[]> mem_;
};

// The name fields of an XSQLVAR hold 32 bytes; the clamp keeps a bad length inside them.
std::string fixedName(const ISC_SCHAR* s, ISC_SHORT len) {
  return std::string(s, static_cast<std::size_t>(std::clamp<int>(len, 0, 31)));
}

ColumnInfo describeVar(const XSQLVAR& v) {
  ColumnInfo c;
  c.name = fixedName(v.aliasname, v.aliasname_length);
  c.field = fixedName(v.sqlname, v.sqlname_length);
  c.relation = fixedName(v.relname, v.relname_length);
  // An output column without an alias goes by its field name, so columnIndex() can still find it.
  if (c.name.empty()) c.name = c.field;
  // The lowest bit of sqltype only says that the value may be NULL. It is split off so that types
  // compare equal to the SQL_ constants.
  c.sqlType = static_cast<short>(v.sqltype & ~1);
  c.nullable = (v.sqltype & 1) != 0;
  c.subType = v.sqlsubtype;
  c.scale = v.sqlscale;
  c.length = v.sqllen;
  return c;
}

// A decimal of `decimals` places from its scaled integer.
Decimal decimalFromScaled(std::int64_t scaled, int decimals) {
  const bool negative = scaled < 0;
  // Unsigned so that the smallest int64 negates.
  unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(scaled) : scaled;
  std::string digits = std::to_string(magnitude);
  // Pads so that a digit is left before the point: 5 with 2 decimals becomes "005", then "0.05".
  if (static_cast<int>(digits.size()) <= decimals)
    digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
  if (decimals > 0) digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
  return Decimal{(negative ? "-" : "") + digits};
}

// A blob handle that is cancelled (dropped when created, closed when opened) unless closed.
class BlobHandle {
 public:
  explicit BlobHandle(const ClientLibrary& lib) : lib_(lib) {}
  ~BlobHandle() {
    if (h_) {
      ISC_STATUS_ARRAY st;
      lib_.isc_cancel_blob(st, &h_);
    }
  }
  BlobHandle(const BlobHandle&) = delete;
  BlobHandle& operator=(const BlobHandle&) = delete;
  isc_blob_handle* get() { return &h_; }
  // The handle is cleared only after the check, so when closing fails the destructor still cancels
  // the blob.
  void close() {
    ISC_STATUS_ARRAY st;
    lib_.isc_close_blob(st, &h_);
    check(lib_, st);
    h_ = 0;
  }

 private:
  const ClientLibrary& lib_;
  isc_blob_handle h_ = 0;
};

// Blobs are written and read in pieces of this size; the client calls take a piece's length as an
// unsigned short.
constexpr unsigned short kSegment = 32767;

}  // namespace

// The descriptors hold raw pointers into the vectors: `out` into outBuffer and outIndicators, `in`
// into inSlots. Resizing a vector without setting those pointers again leaves them dangling, so
// this is done in describe() alone.
struct Statement::Impl {
  Sqlda in;
  Sqlda out;
  std::vector<InputSlot> inSlots;
  std::vector<std::int64_t> outBuffer;  // 8-byte aligned storage for the output columns
  std::vector<short> outIndicators;
};

Statement::Statement(Database& db) : Statement(db, db.transaction()) {}

// Registering lets the database reach this statement when a transaction ends or the connection
// closes.
Statement::Statement(Database& db, Transaction& tr) : db_(&db), tr_(&tr), impl_(std::make_unique<Impl>()) {
  db_->add(this);
}

// Without a database there is neither a connection to free the handle on nor a list to leave.
Statement::~Statement() {
  if (!db_) return;
  releaseHandle();
  db_->remove(this);
}

Database& Statement::database() const {
  requireDatabase();
  return *db_;
}

void Statement::requireDatabase() const {
  if (!db_) throw DatabaseError("the statement's database no longer exists", 0, 0, "");
}

// DSQL_close ends the cursor but keeps the prepared statement. The status is ignored, since this
// also runs while cleaning up and must not throw; the flags are reset even when there was nothing
// to close.
void Statement::closeCursor() noexcept {
  if (cursorOpen_ && handle_ && db_) {
    ISC_STATUS_ARRAY st;
    db_->library().isc_dsql_free_statement(st, &handle_, DSQL_close);
  }
  cursorOpen_ = false;
  hasRow_ = false;
}

// DSQL_drop frees the statement itself. sql_ is kept, so ensurePrepared() can prepare the same
// text again on a new handle.
void Statement::releaseHandle() noexcept {
  closeCursor();
  if (handle_ && db_) {
    ISC_STATUS_ARRAY st;
    db_->library().isc_dsql_free_statement(st, &handle_, DSQL_drop);
  }
  handle_ = 0;
  prepared_ = false;
}

void Statement::ensureTransaction() {
  if (!tr_->active()) tr_->start();
}

void Statement::prepare(std::string_view text) {
  requireDatabase();
  db_->requireConnected();
  const ClientLibrary& lib = db_->library();
  closeCursor();
  // Stays false until the last line, so a prepare that throws halfway does not leave the statement
  // marked as prepared. The handle, once allocated, is reused for the next text.
  prepared_ = false;
  sql_.assign(text);
  columns_.clear();
  markers_.clear();
  params_.clear();

  // The engine parses a statement within a transaction, so one must be active even before anything
  // is executed.
  ensureTransaction();
  ISC_STATUS_ARRAY st;
  if (!handle_) {
    lib.isc_dsql_allocate_statement(st, db_->handle(), &handle_);
    check(lib, st);
  }
  const NamedSql named = parseNamedParameters(text);
  // The length travels as an unsigned short, in which 65536 would wrap to 0. The rewritten text is
  // measured, because that is what gets sent.
  if (named.sql.size() > 65535) throw DatabaseError("statement text longer than 65535 bytes", -104, 0, "42000");
  lib.isc_dsql_prepare(st, tr_->handle(), &handle_, static_cast<unsigned short>(named.sql.size()), named.sql.data(),
                       static_cast<unsigned short>(db_->dialect()), nullptr);
  check(lib, st);

  static const ISC_SCHAR kTypeItem[] = {isc_info_sql_stmt_type};
  ISC_SCHAR info[16] = {};
  lib.isc_dsql_sql_info(st, &handle_, sizeof kTypeItem, kTypeItem, sizeof info, info);
  check(lib, st);
  statementType_ = 0;
  // The answer is the item byte, a two-byte length and then the value, hence the offsets 1 and 3.
  if (info[0] == isc_info_sql_stmt_type) {
    const auto len = static_cast<short>(lib.isc_vax_integer(info + 1, 2));
    statementType_ = static_cast<int>(lib.isc_vax_integer(info + 3, len));
  }

  describe();
  // Names are paired with markers purely by position, so differing counts would bind values to the
  // wrong markers.
  if (static_cast<int>(named.names.size()) != static_cast<int>(markers_.size()))
    throw DatabaseError("the statement has " + std::to_string(markers_.size()) + " parameter markers, the text " +
                            std::to_string(named.names.size()),
                        -104, 0, "07001");
  for (std::size_t m = 0; m < named.names.size(); ++m) {
    const std::string& name = named.names[m];
    // Markers of one name share a parameter, while a plain '?' gets its own: "A = :X or B = :x or
    // C = ?" gives X with markers 0 and 1, and a nameless one with marker 2.
    int index = name.empty() ? -1 : paramIndex(name);
    if (index < 0) {
      params_.push_back({name, {}});
      index = static_cast<int>(params_.size()) - 1;
    }
    params_[static_cast<std::size_t>(index)].markers.push_back(static_cast<int>(m));
  }
  prepared_ = true;
}

void Statement::describe() {
  const ClientLibrary& lib = db_->library();
  ISC_STATUS_ARRAY st;
  const auto dialect = static_cast<unsigned short>(db_->dialect());

  Impl& im = *impl_;
  im.out.resize(16);
  lib.isc_dsql_describe(st, &handle_, dialect, im.out.get());
  check(lib, st);
  // sqld above sqln means that the columns did not fit in the 16 entries offered. The descriptor
  // is enlarged and the engine asked again, since the first answer is incomplete.
  if (im.out.get()->sqld > im.out.get()->sqln) {
    im.out.resize(im.out.get()->sqld);
    lib.isc_dsql_describe(st, &handle_, dialect, im.out.get());
    check(lib, st);
  }
  const int nOut = im.out.count();
  std::size_t words = 0;
  std::vector<std::size_t> offsets;
  for (int i = 0; i < nOut; ++i) {
    const XSQLVAR& v = im.out.var(i);
    columns_.push_back(describeVar(v));
    offsets.push_back(words);
    // A VARCHAR value is preceded by its two-byte length. Sizes are rounded up to whole 8-byte
    // words to keep each column aligned: a VARCHAR of 50 bytes needs 52, so it takes 7 words.
    const std::size_t bytes = static_cast<std::size_t>(v.sqllen) + ((v.sqltype & ~1) == SQL_VARYING ? 2 : 0);
    words += (bytes + 7) / 8;
  }
  // The loop above noted offsets rather than addresses because the buffer gets its final size only
  // here; the pointers are set afterwards.
  im.outBuffer.assign(std::max<std::size_t>(words, 1), 0);
  im.outIndicators.assign(static_cast<std::size_t>(std::max(nOut, 1)), 0);
  for (int i = 0; i < nOut; ++i) {
    XSQLVAR& v = im.out.var(i);
    v.sqldata = reinterpret_cast<ISC_SCHAR*>(im.outBuffer.data() + offsets[static_cast<std::size_t>(i)]);
    v.sqlind = &im.outIndicators[static_cast<std::size_t>(i)];
  }

  im.in.resize(16);
  lib.isc_dsql_describe_bind(st, &handle_, dialect, im.in.get());
  check(lib, st);
  if (im.in.get()->sqld > im.in.get()->sqln) {
    im.in.resize(im.in.get()->sqld);
    lib.isc_dsql_describe_bind(st, &handle_, dialect, im.in.get());
    check(lib, st);
  }
  const int nIn = im.in.count();
  im.inSlots.clear();
  // Sized once, before the loop takes the address of each slot's indicator.
  im.inSlots.resize(static_cast<std::size_t>(nIn));
  for (int i = 0; i < nIn; ++i) {
    XSQLVAR& v = im.in.var(i);
    InputSlot& slot = im.inSlots[static_cast<std::size_t>(i)];
    slot.info = describeVar(v);
    markers_.push_back(slot.info);
    v.sqlind = &slot.indicator;
    // Gives the marker the same starting state that clearParams() returns it to.
    bindNull(slot, v);
  }
}

const std::string& Statement::paramName(int i) const { return params_.at(static_cast<std::size_t>(i)).name; }

int Statement::paramIndex(std::string_view name) const {
  for (std::size_t i = 0; i < params_.size(); ++i)
    if (!params_[i].name.empty() && equalsIgnoringAsciiCase(params_[i].name, name)) return static_cast<int>(i);
  return -1;
}

// A parameter with several markers is described by its first. The list has at least one entry, as
// prepare() adds a marker right after creating a parameter.
const ColumnInfo& Statement::paramInfo(int i) const {
  return markers_.at(static_cast<std::size_t>(params_.at(static_cast<std::size_t>(i)).markers.front()));
}

void Statement::setParam(int i, const Value& v) {
  const Param& p = params_.at(static_cast<std::size_t>(i));
  // The value is converted once for each marker, since the engine may have given them different
  // types or lengths.
  for (int m : p.markers)
    bindValue(impl_->inSlots[static_cast<std::size_t>(m)], impl_->in.var(m), v, p.name.empty() ? "?" : p.name,
              db_->server().can.blobAsText);
}

void Statement::setParam(std::string_view name, const Value& v) {
  const int i = paramIndex(name);
  if (i < 0) throw DatabaseError("parameter " + std::string(name) + " not found", -206, 0, "42S22");
  setParam(i, v);
}

bool Statement::fitsParam(int i, const Value& v) const {
  const ColumnInfo& c = paramInfo(i);
  // Only CHAR and VARCHAR markers are measured; other types and NULL count as fitting here.
  if ((c.sqlType != SQL_TEXT && c.sqlType != SQL_VARYING) || v.isNull()) return true;
  const bool textual = v.type() == Value::Type::Text || v.type() == Value::Type::Bytes;
  const std::string converted = textual ? std::string() : valueToText(v);
  const std::string& bytes = textual ? v.asBytes() : converted;
  const auto length = static_cast<std::size_t>(c.length);
  if (bytes.size() <= length) return true;
  // Trailing blanks past the length the engine cuts without complaint (character set NONE).
  return (c.subType & 0xFF) == 0 && bytes.size() <= kMaxInline &&
         bytes.find_first_not_of(' ', length) == std::string::npos;
}

void Statement::clearParams() {
  for (int m = 0; m < static_cast<int>(impl_->inSlots.size()); ++m)
    bindNull(impl_->inSlots[static_cast<std::size_t>(m)], impl_->in.var(m));
}

void Statement::ensurePrepared() {
  requireDatabase();
  if (prepared()) return;
  if (sql_.empty()) throw DatabaseError("the statement has no text to run", 0, 0, "");
  // Passes a copy because prepare() overwrites sql_ while it still needs its argument.
  prepare(std::string(sql_));
}

bool Statement::isSelect() const {
  return statementType_ == isc_info_sql_stmt_select || statementType_ == isc_info_sql_stmt_select_for_upd;
}

// Leaves the cursor of a select before its first row; fetch() brings the rows.
void Statement::open() { run(false); }

// Asks for the one row together with the execution, so no cursor is opened.
void Statement::executeSingleton() { run(true); }

void Statement::run(bool singleton) {
  ensurePrepared();
  closeCursor();
  ensureTransaction();
  const ClientLibrary& lib = db_->library();
  ISC_STATUS_ARRAY st;

  // BLOBs that do not travel as text are written now, inside the transaction.
  auto writeBlobs = [&] {
    for (int m = 0; m < static_cast<int>(impl_->inSlots.size()); ++m) {
      InputSlot& slot = impl_->inSlots[static_cast<std::size_t>(m)];
      if (!slot.pendingBlob) continue;
      BlobHandle blob(lib);
      ISC_QUAD id{0, 0};
      // A text BLOB is written as text, so that no filter runs between the bytes and the column.
      const ISC_SCHAR bpb[] = {isc_bpb_version1,
                               isc_bpb_source_type,
                               1,
                               static_cast<ISC_SCHAR>(slot.info.subType),
                               isc_bpb_target_type,
                               1,
                               static_cast<ISC_SCHAR>(slot.info.subType)};
      const bool textBlob = slot.info.subType == 1;
      lib.isc_create_blob2(st, db_->handle(), tr_->handle(), blob.get(), &id, textBlob ? sizeof bpb : 0,
                           textBlob ? bpb : nullptr);
      check(lib, st);
      for (std::size_t at = 0; at < slot.blobBytes.size(); at += kSegment) {
        const auto n = static_cast<unsigned short>(std::min<std::size_t>(kSegment, slot.blobBytes.size() - at));
        lib.isc_put_segment(st, blob.get(), n, slot.blobBytes.data() + at);
        check(lib, st);
      }
      blob.close();
      std::memcpy(slot.fixed, &id, sizeof id);
    }
  };
  writeBlobs();

  const XSQLDA* in = impl_->inSlots.empty() ? nullptr : impl_->in.get();
  const auto dialect = static_cast<unsigned short>(db_->dialect());
  const bool withOutput = (singleton || statementType_ == isc_info_sql_stmt_exec_procedure) && !columns_.empty();
  auto executeOnce = [&] {
    if (withOutput)
      lib.isc_dsql_execute2(st, tr_->handle(), &handle_, dialect, in, impl_->out.get());
    else
      lib.isc_dsql_execute(st, tr_->handle(), &handle_, dialect, in);
    check(lib, st);
  };
  try {
    executeOnce();
  } catch (const DatabaseError& e) {
    // A server that takes no text for a BLOB parameter (before Firebird 2.1) says so only when
    // it moves the message, before the statement does anything: the statement runs again with
    // those values written as BLOBs, and so do all statements of the connection from now on.
    if (!e.hasEngineCode(isc_blobnotsup)) throw;
    bool moved = false;
    for (int m = 0; m < static_cast<int>(impl_->inSlots.size()); ++m)
      moved = blobTextToPending(impl_->inSlots[static_cast<std::size_t>(m)], impl_->in.var(m)) || moved;
    if (!moved) throw;
    db_->refuseBlobAsText();
    db_->noteRefusal("BLOB 参数以文本传值", e, "BLOB 值改经 BLOB 调用写入");
    writeBlobs();  // those written before the refusal again too: a BLOB no row took is dropped
    executeOnce();
  }
  if (withOutput) {
    hasRow_ = true;
    return;
  }
  cursorOpen_ = isSelect();
  hasRow_ = false;
  atEnd_ = false;
}

// Fetches the first row of a select itself, so the caller reads that row before calling fetch()
// for the next.
void Statement::execute() {
  open();
  if (cursorOpen_) fetch();
}

bool Statement::fetch() {
  // The engine refuses a fetch past the end; the end stays the end.
  if (!cursorOpen_ || atEnd_) {
    hasRow_ = false;
    return false;
  }
  const ClientLibrary& lib = db_->library();
  ISC_STATUS_ARRAY st;
  const ISC_STATUS rc = lib.isc_dsql_fetch(st, &handle_, static_cast<unsigned short>(db_->dialect()), impl_->out.get());
  // 100 is the client's return code for the end of the rows, not an error.
  if (rc == 100) {
    hasRow_ = false;
    atEnd_ = true;
    return false;
  }
  if (st[0] == 1 && st[1] != 0) {
    hasRow_ = false;
    throw errorFromStatus(lib, st);
  }
  hasRow_ = true;
  return true;
}

void Statement::close() { closeCursor(); }

std::int64_t Statement::affectedRows() {
  if (!prepared()) return 0;
  const ClientLibrary& lib = db_->library();
  ISC_STATUS_ARRAY st;
  static const ISC_SCHAR kItem[] = {isc_info_sql_records};
  ISC_SCHAR info[64] = {};
  lib.isc_dsql_sql_info(st, &handle_, sizeof kItem, kItem, sizeof info, info);
  check(lib, st);
  if (info[0] != isc_info_sql_records) return 0;
  std::int64_t total = 0;
  // Past the three-byte header of the outer item lie nested items, each an item byte, a two-byte
  // length and a count. Inserts, updates and deletes are added up; other counts, such as rows
  // selected, are stepped over.
  for (const ISC_SCHAR* p = info + 3; p < info + sizeof info && *p != isc_info_end;) {
    const ISC_SCHAR item = *p++;
    const auto len = static_cast<short>(lib.isc_vax_integer(p, 2));
    p += 2;
    const ISC_LONG count = lib.isc_vax_integer(p, len);
    p += len;
    if (item == isc_info_req_insert_count || item == isc_info_req_update_count || item == isc_info_req_delete_count)
      total += count;
  }
  return total;
}

const ColumnInfo& Statement::column(int i) const { return columns_.at(static_cast<std::size_t>(i)); }

int Statement::columnIndex(std::string_view name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (equalsIgnoringAsciiCase(columns_[i].name, name)) return static_cast<int>(i);
  return -1;
}

std::string Statement::readBlob(const ISC_QUAD& constId) const {
  const ClientLibrary& lib = db_->library();
  ISC_STATUS_ARRAY st;
  // The client call takes a pointer to a modifiable id, so it gets a copy.
  ISC_QUAD id = constId;
  BlobHandle blob(lib);
  lib.isc_open_blob2(st, db_->handle(), tr_->handle(), blob.get(), &id, 0, nullptr);
  check(lib, st);
  std::string bytes;
  char buf[kSegment];
  while (true) {
    unsigned short got = 0;
    lib.isc_get_segment(st, blob.get(), &got, sizeof buf, buf);
    if (st[1] == isc_segstr_eof) break;
    // isc_segment says that the segment was longer than the buffer. The part received is kept, and
    // the next call continues with the rest.
    if (st[1] != 0 && st[1] != isc_segment) check(lib, st);
    bytes.append(buf, got);
  }
  blob.close();
  return bytes;
}

Value Statement::value(int i) const {
  const ColumnInfo& c = column(i);
  // Without a current row the result is the same empty Value as for a NULL column, so callers that
  // must tell them apart need the result of fetch().
  if (!hasRow_) return {};
  const XSQLVAR& v = impl_->out.var(i);
  if ((v.sqltype & 1) && *v.sqlind < 0) return {};
  const char* d = v.sqldata;
  // The argument only selects the type to read; copying the bytes avoids reading the char buffer
  // through a pointer of another type.
  auto load = [d](auto sample) {
    std::memcpy(&sample, d, sizeof sample);
    return sample;
  };
  switch (c.sqlType) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
      const std::int64_t raw = c.sqlType == SQL_SHORT  ? load(std::int16_t{})
                               : c.sqlType == SQL_LONG ? load(std::int32_t{})
                                                       : load(std::int64_t{});
      // Scale is negative for decimals: a raw 12345 with scale -2 becomes 123.45. It is built as
      // text, so no digit is lost to floating point.
      if (c.scale < 0) return Value(decimalFromScaled(raw, -c.scale));
      return Value(raw);
    }
    case SQL_FLOAT:
      return Value(static_cast<double>(load(float{})));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return Value(load(double{}));
    case SQL_TYPE_DATE:
      return Value(fromIscDate(load(ISC_DATE{})));
    case SQL_TYPE_TIME:
      return Value(Time{static_cast<std::int32_t>(load(ISC_TIME{}))});
    case SQL_TIMESTAMP: {
      const ISC_TIMESTAMP ts = load(ISC_TIMESTAMP{});
      return Value(DateTime{fromIscDate(ts.timestamp_date), Time{static_cast<std::int32_t>(ts.timestamp_time)}});
    }
    case SQL_BOOLEAN:
      return Value(load(static_cast<unsigned char>(0)) != 0);
    case SQL_TEXT:
    case SQL_VARYING: {
      std::string bytes;
      if (c.sqlType == SQL_TEXT) {
        // A CHAR value has no length of its own, so the full column length is taken, padding
        // included.
        bytes.assign(d, static_cast<std::size_t>(c.length));
      } else {
        const auto n = load(static_cast<unsigned short>(0));
        // The length sent with the value is capped at the column's, so the copy stays inside the
        // column's part of the buffer.
        bytes.assign(d + 2, std::min<std::size_t>(n, static_cast<std::size_t>(c.length)));
      }
      // Character set OCTETS holds binary data.
      if ((c.subType & 0xFF) == 1) return Value::bytes(std::move(bytes));
      return Value::text(std::move(bytes));
    }
    case SQL_BLOB: {
      // The row holds only the BLOB's id. Its contents are read anew at each call, in the
      // statement's transaction, so keep the result rather than asking twice.
      std::string bytes = readBlob(load(ISC_QUAD{}));
      if (c.subType == 1) return Value::text(std::move(bytes));
      return Value::bytes(std::move(bytes));
    }
    default:
      throw DatabaseError("column " + c.name + " has the unsupported type " + sqlTypeName(c), -804, 0, "HY004");
  }
}

Value Statement::value(std::string_view name) const {
  const int i = columnIndex(name);
  // An unknown name is an error, unlike a NULL value, which comes back as an empty Value.
  if (i < 0) throw DatabaseError("column " + std::string(name) + " not found", -206, 0, "42S22");
  return value(i);
}

std::string Statement::text(int i) const { return valueToText(value(i)); }

std::string Statement::text(std::string_view name) const {
  const int i = columnIndex(name);
  if (i < 0) throw DatabaseError("column " + std::string(name) + " not found", -206, 0, "42S22");
  return text(i);
}

}  // namespace halvoris::db
