// A client library for tests that answers as an InterBase-era server would, over a real Firebird 3
// underneath: loaded through HALVORIS_FBCLIENT, it forwards every call to the real client library
// (HALVORIS_REAL_FBCLIENT, default libfbclient.so.2) and, by the profile in HALVORIS_OLD_SERVER,
// answers the version items as that server does and refuses what that server refuses, with its
// SQLCODEs, engine codes and texts (as measured against Firebird 2.5.9, 2.1.7, 2.0.7 and 1.5.6
// servers):
//
//   fb25  Firebird 2.5: takes every form the tool sends.
//   fb21  Firebird 2.1: a BLOB parameter given text refused at execute (-303), and a block that
//         returns values run a second time on its handle (-502 "Attempt to reopen an open cursor":
//         to this server such a block is a select whose cursor stays open).
//   fb20  Firebird 2.0: all of fb21, and MAXVALUE unknown (-804), '?' inside an expression (-804
//         Data type unknown).
//   fb15  Firebird 1.5: all of fb20, and EXECUTE BLOCK (-104 Token unknown "block"), CAST(? ...)
//         (-804), UNION in an INSERT ... SELECT (-104 Token unknown "UNION"); through a server, an
//         attach that does not offer Legacy_Auth first is rejected ("connection rejected by remote
//         interface", -923).
//   ib6   InterBase 6: as fb15, and no answer to Firebird's own version item.
//
// "fb21-unannounced", "fb20-unannounced" and "fb15-unannounced" refuse as fb21, fb20 and fb15 but
// answer the version items as Firebird 3.0, so that the client meets every refusal at run time.
//
// The refusals come before the call reaches the real library, so a refused statement has done
// nothing, as on those servers.
//
// HALVORIS_REFUSE_ROLLBACK (any profile): every rollback is refused, the attachment staying alive.
//
// It also counts the requests a client sends (prepare, execute, fetch, info, BLOB calls and the
// rest), for each table whose rows they write: halvoris_old_server_requests() below.

#include <dlfcn.h>
#include <ibase.h>
#include <iberror.h>

#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/ascii_case.h"
#include "common/little_endian.h"

using halvoris::asciiUpper;

namespace {

enum class Profile { Fb25, Fb21, Fb20, Fb15, Ib6 };

std::string profileName() {
  const char* v = std::getenv("HALVORIS_OLD_SERVER");
  return v ? v : "";
}

Profile profile() {
  static const Profile p = [] {
    const std::string s = profileName();
    if (s.starts_with("fb25")) return Profile::Fb25;
    if (s.starts_with("fb21")) return Profile::Fb21;
    if (s.starts_with("fb15")) return Profile::Fb15;
    if (s.starts_with("ib6")) return Profile::Ib6;
    return Profile::Fb20;
  }();
  return p;
}

bool unannounced() {
  static const bool u = profileName().ends_with("-unannounced");
  return u;
}

bool beforeFb20() { return profile() == Profile::Fb15 || profile() == Profile::Ib6; }
bool beforeFb21() { return profile() != Profile::Fb25 && profile() != Profile::Fb21; }
bool beforeFb25() { return profile() != Profile::Fb25; }

void* real() {
  static void* lib = [] {
    const char* name = std::getenv("HALVORIS_REAL_FBCLIENT");
    void* h = dlopen(name && *name ? name : "libfbclient.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      std::fprintf(stderr, "old-server client: cannot load the real client library: %s\n", dlerror());
      std::abort();
    }
    return h;
  }();
  return lib;
}

template <class F>
F realFn(F, const char* name) {
  void* f = dlsym(real(), name);
  if (!f) {
    std::fprintf(stderr, "old-server client: the real library lacks %s\n", name);
    std::abort();
  }
  return reinterpret_cast<F>(f);
}

// The real library's function of the same name and type as `fn`.
#define REAL(fn) (realFn(&::fn, #fn))

// ---- Refusals, as status vectors that the real library's isc_sqlcode, fb_interpret and
// fb_sqlstate read as the old servers' own.

ISC_STATUS fail(ISC_STATUS* st, std::vector<ISC_STATUS> v) {
  v.push_back(isc_arg_end);
  std::memcpy(st, v.data(), std::min<std::size_t>(v.size(), ISC_STATUS_LENGTH) * sizeof(ISC_STATUS));
  return st[1];
}

ISC_STATUS functionUnknown(ISC_STATUS* st) {
  static const char kName[] = "MAXVALUE";
  return fail(st,
              {isc_arg_gds, isc_dsql_error, isc_arg_gds, isc_sqlerr, isc_arg_number, -804, isc_arg_gds,
               isc_dsql_function_err, isc_arg_gds, isc_random, isc_arg_string, reinterpret_cast<ISC_STATUS>(kName)});
}

ISC_STATUS dataTypeUnknown(ISC_STATUS* st) {
  return fail(st, {isc_arg_gds, isc_dsql_error, isc_arg_gds, isc_sqlerr, isc_arg_number, -804, isc_arg_gds,
                   isc_dsql_datatype_err});
}

ISC_STATUS tokenUnknown(ISC_STATUS* st, int column, const char* token) {
  return fail(st, {isc_arg_gds, isc_dsql_error, isc_arg_gds, isc_sqlerr, isc_arg_number, -104, isc_arg_gds,
                   isc_dsql_token_unk_err, isc_arg_number, 1, isc_arg_number, column, isc_arg_gds, isc_random,
                   isc_arg_string, reinterpret_cast<ISC_STATUS>(token)});
}

ISC_STATUS blobNotSupported(ISC_STATUS* st) {
  static const char kMove[] = "move";
  // The SQLCODE that those servers' answer carries (-303), which this client's own table does not give.
  return fail(st, {isc_arg_gds, isc_wish_list, isc_arg_gds, isc_blobnotsup, isc_arg_string,
                   reinterpret_cast<ISC_STATUS>(kMove), isc_arg_gds, isc_sqlerr, isc_arg_number, -303});
}

ISC_STATUS cursorOpen(ISC_STATUS* st) {
  return fail(st, {isc_arg_gds, isc_dsql_error, isc_arg_gds, isc_sqlerr, isc_arg_number, -502, isc_arg_gds,
                   isc_dsql_cursor_open_err});
}

ISC_STATUS connectionRejected(ISC_STATUS* st) { return fail(st, {isc_arg_gds, isc_connect_reject}); }

// With HALVORIS_REFUSE_ROLLBACK set, every rollback is refused on a live attachment: a server that
// could not undo, for the tests of what the client then must never do (commit the work at close).
bool rollbackRefused() {
  const char* v = std::getenv("HALVORIS_REFUSE_ROLLBACK");
  return v && *v;
}
ISC_STATUS refusedRollback(ISC_STATUS* st) {
  static const char kWhy[] = "rollback refused (test)";
  return fail(st, {isc_arg_gds, isc_random, isc_arg_string, reinterpret_cast<ISC_STATUS>(kWhy)});
}

// ---- What the old servers' parsers refuse of a statement's text.

bool nameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// The text with string literals and quoted names blanked, upper-cased.
std::string bare(std::string_view sql) {
  std::string s = asciiUpper(sql);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\'' && s[i] != '"') continue;
    const char q = s[i];
    std::size_t j = i + 1;
    while (j < s.size() && s[j] != q) s[j++] = ' ';
    i = j;
  }
  return s;
}

std::size_t skipBlanksBack(const std::string& s, std::size_t i) {  // index of the last non-blank before i, or npos
  while (i > 0) {
    --i;
    if (!std::isspace(static_cast<unsigned char>(s[i]))) return i;
  }
  return std::string::npos;
}

std::size_t skipBlanks(const std::string& s, std::size_t i) {
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

std::string wordBefore(const std::string& s, std::size_t end) {  // the name that ends just before `end`
  std::size_t e = skipBlanksBack(s, end);
  if (e == std::string::npos || !nameChar(s[e])) return {};
  std::size_t b = e;
  while (b > 0 && nameChar(s[b - 1])) --b;
  return s.substr(b, e - b + 1);
}

// Whether a parameter marker at `at` is one the old servers can type: a value of a VALUES list, the
// right side of '=' (a comparison, a block's input), and on 2.0 the operand of CAST(? AS ...).
bool typedMarker(const std::string& s, std::size_t at) {
  const std::size_t p = skipBlanksBack(s, at);
  const std::size_t n = skipBlanks(s, at + 1);
  if (p == std::string::npos) return false;
  if (s[p] == '=') return true;
  if (s[p] == '(' && s.compare(n, 3, "AS ") == 0 && wordBefore(s, p) == "CAST") return !beforeFb20();
  if ((s[p] != '(' && s[p] != ',') || n >= s.size() || (s[n] != ',' && s[n] != ')')) return false;
  // The parenthesis that holds the marker: a VALUES list, not a function's arguments.
  int depth = 0;
  for (std::size_t i = at; i-- > 0;) {
    if (s[i] == ')') ++depth;
    if (s[i] == '(' && depth-- == 0) return wordBefore(s, i) == "VALUES";
  }
  return false;
}

// Where `word` stands as a word of its own (a call: followed by a parenthesis), or npos.
std::size_t wordAt(const std::string& s, std::string_view word, bool call = false) {
  for (std::size_t at = s.find(word); at != std::string::npos; at = s.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if ((at > 0 && nameChar(s[at - 1])) || (end < s.size() && nameChar(s[end]))) continue;
    if (!call || (skipBlanks(s, end) < s.size() && s[skipBlanks(s, end)] == '(')) return at;
  }
  return std::string::npos;
}

// The refusal of a statement at prepare, or 0 when the server takes it.
ISC_STATUS refusedAtPrepare(ISC_STATUS* st, std::string_view sql) {
  const std::string s = bare(sql);
  const std::size_t first = skipBlanks(s, 0);
  if (beforeFb20() && s.compare(first, 7, "EXECUTE") == 0) {
    const std::size_t next = skipBlanks(s, first + 7);
    if (s.compare(next, 5, "BLOCK") == 0) return tokenUnknown(st, static_cast<int>(next + 1), "block");
  }
  if (beforeFb20() && s.compare(first, 6, "INSERT") == 0)
    if (const std::size_t at = wordAt(s, "UNION"); at != std::string::npos)
      return tokenUnknown(st, static_cast<int>(at + 1), "UNION");
  if (!beforeFb21()) return 0;
  if (wordAt(s, "MAXVALUE", true) != std::string::npos) return functionUnknown(st);
  // An EXECUTE BLOCK's body refers to its variables by name; its markers stand before AS.
  for (std::size_t at = s.find('?'); at != std::string::npos; at = s.find('?', at + 1))
    if (!typedMarker(s, at)) return dataTypeUnknown(st);
  return 0;
}

// Whether the text is a block that returns values: to servers before 2.5 a select, whose cursor
// stays open after its execution, so that a second execution on its handle is refused.
bool returningBlock(std::string_view sql) {
  const std::string s = bare(sql);
  const std::size_t first = skipBlanks(s, 0);
  if (s.compare(first, 7, "EXECUTE") != 0 || s.compare(skipBlanks(s, first + 7), 5, "BLOCK") != 0) return false;
  const std::size_t returns = wordAt(s, "RETURNS"), as = wordAt(s, "AS");
  return returns != std::string::npos && returns < as;
}

// ---- Per statement: the input types the engine described, to see a BLOB given as text, and
// whether it is a returning block that has run since its prepare.

struct StatementState {
  std::vector<short> inputTypes;
  bool returningBlock = false;
  bool executed = false;
};

std::mutex mutex;
std::map<isc_stmt_handle, StatementState> statements;

// ---- Requests, counted for the table whose copy sends them: the last one named by a statement
// that reads a table's columns ("select * from T where 1=0") or writes its rows ("insert into T").

enum Request { kPrepare, kExecute, kFetch, kInfo, kBlob, kOther, kRequestKinds };
std::map<std::string, std::array<long, kRequestKinds>> requests;
std::string currentTable;

void countRequest(Request r) {
  std::lock_guard lock(mutex);
  ++requests[currentTable][r];
}

std::string nameAt(const std::string& s, std::size_t at) {
  std::size_t end = at;
  while (end < s.size() && nameChar(s[end])) ++end;
  return s.substr(at, end - at);
}

void noteTable(std::string_view sql) {
  const std::string s = bare(sql);
  std::string table;
  if (const std::size_t at = s.find("INSERT INTO "); at != std::string::npos) {
    table = nameAt(s, skipBlanks(s, at + 12));
  } else if (s.compare(skipBlanks(s, 0), 14, "SELECT * FROM ") == 0 && s.find("WHERE 1=0") != std::string::npos) {
    table = nameAt(s, skipBlanks(s, skipBlanks(s, 0) + 14));
  }
  if (table.empty()) return;
  std::lock_guard lock(mutex);
  currentTable = table;
}

// ---- Version answers.

struct Versions {
  const char* isc;
  const char* firebird;  // nullptr: the item is unknown to the server
};

Versions versions() {
  if (unannounced()) return {"LI-V6.3.11.33637 Firebird 3.0", "LI-V3.0.11.33637 Firebird 3.0"};
  switch (profile()) {
    case Profile::Fb25:
      return {"LI-V6.3.9.27139 Firebird 2.5", "LI-V2.5.9.27139 Firebird 2.5"};
    case Profile::Fb21:
      return {"LI-V6.3.7.18553 Firebird 2.1", "LI-V2.1.7.18553 Firebird 2.1"};
    case Profile::Fb20:
      return {"LI-V6.3.7.13318 Firebird 2.0", "LI-V2.0.7.13318 Firebird 2.0"};
    case Profile::Fb15:
      return {"LI-V6.3.6.5026 Firebird 1.5", "LI-V1.5.6.5026 Firebird 1.5"};
    case Profile::Ib6:
      break;
  }
  return {"LI-V6.0.1.6", nullptr};
}

// Rewrites the version items of an isc_database_info answer; other items stay as they are.
void rewriteVersions(ISC_SCHAR* buf, short size) {
  const std::string in(buf, static_cast<std::size_t>(size));
  std::string out;
  std::size_t i = 0;
  auto u16 = [&](std::size_t at) -> std::size_t { return halvoris::get16(in, at); };
  auto cluster = [&](char item, const std::string& data) {
    out += item;
    out += static_cast<char>(data.size() & 0xFF);
    out += static_cast<char>(data.size() >> 8);
    out += data;
  };
  const Versions v = versions();
  while (i + 3 <= in.size()) {
    const char item = in[i];
    if (item == isc_info_end || item == isc_info_truncated) break;
    const std::size_t length = u16(i + 1);
    std::string data = in.substr(i + 3, length);
    i += 3 + length;
    if (item == isc_info_isc_version || item == isc_info_firebird_version) {
      const char* text = item == isc_info_isc_version ? v.isc : v.firebird;
      if (!text) {
        cluster(isc_info_error, {});
        continue;
      }
      // The count, the server's text, then any further texts (the remote interface's) as they were.
      std::string rest;
      if (data.size() >= 2) {
        const std::size_t n = static_cast<unsigned char>(data[1]);
        rest = data.substr(std::min(data.size(), 2 + n));
      }
      const char count = data.empty() ? 1 : data[0];
      data = std::string(1, count) + static_cast<char>(std::strlen(text)) + text + rest;
    }
    cluster(item, data);
  }
  out += static_cast<char>(isc_info_end);
  if (out.size() > static_cast<std::size_t>(size)) {
    out.resize(static_cast<std::size_t>(size));
    out.back() = static_cast<char>(isc_info_truncated);
  }
  std::memcpy(buf, out.data(), out.size());
}

// Whether the parameter block offers Legacy_Auth first, in its isc_dpb_config.
bool offersLegacyFirst(const ISC_SCHAR* dpb, short length) {
  for (short i = 1; i + 1 < length;) {
    const auto tag = static_cast<unsigned char>(dpb[i]);
    const auto n = static_cast<unsigned char>(dpb[i + 1]);
    if (tag == isc_dpb_config) {
      const std::string config = asciiUpper(std::string_view(dpb + i + 2, std::min<int>(n, length - i - 2)));
      const std::size_t at = config.find("AUTHCLIENT");
      if (at != std::string::npos) {
        const std::size_t eq = config.find('=', at);
        if (eq != std::string::npos && config.compare(skipBlanks(config, eq + 1), 11, "LEGACY_AUTH") == 0) return true;
      }
    }
    i = static_cast<short>(i + 2 + n);
  }
  return false;
}

bool throughServer(std::string_view path) {
  const std::size_t colon = path.find(':');
  return colon != std::string_view::npos && colon >= 2;
}

}  // namespace

extern "C" {

ISC_STATUS ISC_EXPORT isc_attach_database(ISC_STATUS* st, short pathLength, const ISC_SCHAR* path, isc_db_handle* db,
                                          short dpbLength, const ISC_SCHAR* dpb) {
  const std::string_view p(path, pathLength > 0 ? static_cast<std::size_t>(pathLength) : std::strlen(path));
  countRequest(kOther);
  if (beforeFb20() && throughServer(p) && !offersLegacyFirst(dpb, dpbLength)) return connectionRejected(st);
  return REAL(isc_attach_database)(st, pathLength, path, db, dpbLength, dpb);
}

ISC_STATUS ISC_EXPORT isc_database_info(ISC_STATUS* st, isc_db_handle* db, short itemsLength, const ISC_SCHAR* items,
                                        short bufferLength, ISC_SCHAR* buffer) {
  countRequest(kInfo);
  const ISC_STATUS rc = REAL(isc_database_info)(st, db, itemsLength, items, bufferLength, buffer);
  if (rc == 0) rewriteVersions(buffer, bufferLength);
  return rc;
}

ISC_STATUS ISC_EXPORT isc_dsql_prepare(ISC_STATUS* st, isc_tr_handle* tr, isc_stmt_handle* stmt, unsigned short length,
                                       const ISC_SCHAR* sql, unsigned short dialect, XSQLDA* out) {
  const std::string_view text(sql, length ? length : std::strlen(sql));
  noteTable(text);
  countRequest(kPrepare);
  {
    std::lock_guard lock(mutex);
    statements.erase(*stmt);
  }
  if (refusedAtPrepare(st, text)) return st[1];
  const ISC_STATUS rc = REAL(isc_dsql_prepare)(st, tr, stmt, length, sql, dialect, out);
  if (rc == 0 && beforeFb25() && returningBlock(text)) {
    std::lock_guard lock(mutex);
    statements[*stmt].returningBlock = true;
  }
  return rc;
}

ISC_STATUS ISC_EXPORT isc_dsql_describe_bind(ISC_STATUS* st, isc_stmt_handle* stmt, unsigned short dialect,
                                             XSQLDA* in) {
  const ISC_STATUS rc = REAL(isc_dsql_describe_bind)(st, stmt, dialect, in);
  if (rc == 0 && in->sqld <= in->sqln) {
    std::vector<short> types;
    for (int i = 0; i < in->sqld; ++i) types.push_back(static_cast<short>(in->sqlvar[i].sqltype & ~1));
    std::lock_guard lock(mutex);
    statements[*stmt].inputTypes = std::move(types);
  }
  return rc;
}

namespace {
// A BLOB parameter given anything but a BLOB's id (the text that later servers take).
bool blobGivenText(const StatementState& s, const XSQLDA* in) {
  if (!in || !beforeFb25()) return false;
  for (int i = 0; i < in->sqld && i < static_cast<int>(s.inputTypes.size()); ++i) {
    const XSQLVAR& v = in->sqlvar[i];
    const bool null = (v.sqltype & 1) && v.sqlind && *v.sqlind < 0;
    if (s.inputTypes[static_cast<std::size_t>(i)] == SQL_BLOB && (v.sqltype & ~1) != SQL_BLOB && !null) return true;
  }
  return false;
}

// The refusal of an execution, before it reaches the engine, or 0.
ISC_STATUS refusedAtExecute(ISC_STATUS* st, isc_stmt_handle stmt, const XSQLDA* in) {
  countRequest(kExecute);
  std::lock_guard lock(mutex);
  const auto it = statements.find(stmt);
  if (it == statements.end()) return 0;
  if (blobGivenText(it->second, in)) return blobNotSupported(st);
  if (it->second.returningBlock && it->second.executed) return cursorOpen(st);
  return 0;
}

void executed(isc_stmt_handle stmt) {
  std::lock_guard lock(mutex);
  if (const auto it = statements.find(stmt); it != statements.end()) it->second.executed = true;
}
}  // namespace

ISC_STATUS ISC_EXPORT isc_dsql_execute(ISC_STATUS* st, isc_tr_handle* tr, isc_stmt_handle* stmt, unsigned short dialect,
                                       const XSQLDA* in) {
  if (refusedAtExecute(st, *stmt, in)) return st[1];
  const ISC_STATUS rc = REAL(isc_dsql_execute)(st, tr, stmt, dialect, in);
  if (rc == 0) executed(*stmt);
  return rc;
}

ISC_STATUS ISC_EXPORT isc_dsql_execute2(ISC_STATUS* st, isc_tr_handle* tr, isc_stmt_handle* stmt,
                                        unsigned short dialect, const XSQLDA* in, const XSQLDA* out) {
  if (refusedAtExecute(st, *stmt, in)) return st[1];
  const ISC_STATUS rc = REAL(isc_dsql_execute2)(st, tr, stmt, dialect, in, out);
  if (rc == 0) executed(*stmt);
  return rc;
}

ISC_STATUS ISC_EXPORT isc_dsql_free_statement(ISC_STATUS* st, isc_stmt_handle* stmt, unsigned short option) {
  countRequest(kOther);
  if (option == DSQL_drop) {
    std::lock_guard lock(mutex);
    statements.erase(*stmt);
  }
  return REAL(isc_dsql_free_statement)(st, stmt, option);
}

ISC_STATUS ISC_EXPORT isc_dsql_execute_immediate(ISC_STATUS* st, isc_db_handle* db, isc_tr_handle* tr,
                                                 unsigned short length, const ISC_SCHAR* sql, unsigned short dialect,
                                                 const XSQLDA* in) {
  countRequest(kExecute);
  if (refusedAtPrepare(st, std::string_view(sql, length ? length : std::strlen(sql)))) return st[1];
  return REAL(isc_dsql_execute_immediate)(st, db, tr, length, sql, dialect, in);
}

ISC_STATUS ISC_EXPORT isc_dsql_exec_immed2(ISC_STATUS* st, isc_db_handle* db, isc_tr_handle* tr, unsigned short length,
                                           const ISC_SCHAR* sql, unsigned short dialect, const XSQLDA* in,
                                           const XSQLDA* out) {
  countRequest(kExecute);
  if (refusedAtPrepare(st, std::string_view(sql, length ? length : std::strlen(sql)))) return st[1];
  return REAL(isc_dsql_exec_immed2)(st, db, tr, length, sql, dialect, in, out);
}

// The requests counted for `table` (nullptr: all tables), by kind: prepare, execute, fetch, info,
// BLOB calls, the rest (free, transactions, attach).
void halvoris_old_server_requests(const char* table, long* out) {
  std::lock_guard lock(mutex);
  for (int k = 0; k < kRequestKinds; ++k) out[k] = 0;
  for (const auto& [name, counts] : requests)
    if (!table || name == table)
      for (int k = 0; k < kRequestKinds; ++k) out[k] += counts[static_cast<std::size_t>(k)];
}

// The transaction existence block that isc_start_multiple takes, one per database.
struct Teb {
  isc_db_handle* db;
  int tpbLength;
  const ISC_SCHAR* tpb;
};

ISC_STATUS ISC_EXPORT_VARARG isc_start_transaction(ISC_STATUS* st, isc_tr_handle* tr, short count, ...) {
  std::vector<Teb> teb(static_cast<std::size_t>(count > 0 ? count : 0));
  va_list args;
  va_start(args, count);
  for (Teb& t : teb) {
    t.db = va_arg(args, isc_db_handle*);
    t.tpbLength = va_arg(args, int);
    t.tpb = va_arg(args, const ISC_SCHAR*);
  }
  va_end(args);
  countRequest(kOther);
  return REAL(isc_start_multiple)(st, tr, count, teb.data());
}

// Everything else goes to the real library as it is.
ISC_STATUS ISC_EXPORT isc_detach_database(ISC_STATUS* st, isc_db_handle* db) {
  countRequest(kOther);
  return REAL(isc_detach_database)(st, db);
}
ISC_STATUS ISC_EXPORT isc_commit_transaction(ISC_STATUS* st, isc_tr_handle* tr) {
  countRequest(kOther);
  return REAL(isc_commit_transaction)(st, tr);
}
ISC_STATUS ISC_EXPORT isc_rollback_transaction(ISC_STATUS* st, isc_tr_handle* tr) {
  countRequest(kOther);
  if (rollbackRefused()) return refusedRollback(st);
  return REAL(isc_rollback_transaction)(st, tr);
}
ISC_STATUS ISC_EXPORT isc_commit_retaining(ISC_STATUS* st, isc_tr_handle* tr) {
  countRequest(kOther);
  return REAL(isc_commit_retaining)(st, tr);
}
ISC_STATUS ISC_EXPORT isc_rollback_retaining(ISC_STATUS* st, isc_tr_handle* tr) {
  countRequest(kOther);
  if (rollbackRefused()) return refusedRollback(st);
  return REAL(isc_rollback_retaining)(st, tr);
}
ISC_STATUS ISC_EXPORT isc_dsql_allocate_statement(ISC_STATUS* st, isc_db_handle* db, isc_stmt_handle* stmt) {
  return REAL(isc_dsql_allocate_statement)(st, db, stmt);
}
ISC_STATUS ISC_EXPORT isc_dsql_describe(ISC_STATUS* st, isc_stmt_handle* stmt, unsigned short dialect, XSQLDA* out) {
  return REAL(isc_dsql_describe)(st, stmt, dialect, out);
}
ISC_STATUS ISC_EXPORT isc_dsql_fetch(ISC_STATUS* st, isc_stmt_handle* stmt, unsigned short dialect, const XSQLDA* out) {
  countRequest(kFetch);
  return REAL(isc_dsql_fetch)(st, stmt, dialect, out);
}
ISC_STATUS ISC_EXPORT isc_dsql_sql_info(ISC_STATUS* st, isc_stmt_handle* stmt, short itemsLength,
                                        const ISC_SCHAR* items, short bufferLength, ISC_SCHAR* buffer) {
  countRequest(kInfo);
  return REAL(isc_dsql_sql_info)(st, stmt, itemsLength, items, bufferLength, buffer);
}
ISC_STATUS ISC_EXPORT isc_create_blob2(ISC_STATUS* st, isc_db_handle* db, isc_tr_handle* tr, isc_blob_handle* blob,
                                       ISC_QUAD* id, short bpbLength, const ISC_SCHAR* bpb) {
  countRequest(kBlob);
  return REAL(isc_create_blob2)(st, db, tr, blob, id, bpbLength, bpb);
}
ISC_STATUS ISC_EXPORT isc_open_blob2(ISC_STATUS* st, isc_db_handle* db, isc_tr_handle* tr, isc_blob_handle* blob,
                                     ISC_QUAD* id, ISC_USHORT bpbLength, const ISC_UCHAR* bpb) {
  countRequest(kBlob);
  return REAL(isc_open_blob2)(st, db, tr, blob, id, bpbLength, bpb);
}
ISC_STATUS ISC_EXPORT isc_get_segment(ISC_STATUS* st, isc_blob_handle* blob, unsigned short* got, unsigned short size,
                                      ISC_SCHAR* buffer) {
  countRequest(kBlob);
  return REAL(isc_get_segment)(st, blob, got, size, buffer);
}
ISC_STATUS ISC_EXPORT isc_put_segment(ISC_STATUS* st, isc_blob_handle* blob, unsigned short length,
                                      const ISC_SCHAR* buffer) {
  countRequest(kBlob);
  return REAL(isc_put_segment)(st, blob, length, buffer);
}
ISC_STATUS ISC_EXPORT isc_close_blob(ISC_STATUS* st, isc_blob_handle* blob) {
  countRequest(kBlob);
  return REAL(isc_close_blob)(st, blob);
}
ISC_STATUS ISC_EXPORT isc_cancel_blob(ISC_STATUS* st, isc_blob_handle* blob) {
  countRequest(kBlob);
  return REAL(isc_cancel_blob)(st, blob);
}
ISC_LONG ISC_EXPORT isc_sqlcode(const ISC_STATUS* st) { return REAL(isc_sqlcode)(st); }
ISC_LONG ISC_EXPORT isc_vax_integer(const ISC_SCHAR* p, short length) { return REAL(isc_vax_integer)(p, length); }
void ISC_EXPORT isc_encode_sql_date(const void* tm, ISC_DATE* d) { REAL(isc_encode_sql_date)(tm, d); }
void ISC_EXPORT isc_decode_sql_date(const ISC_DATE* d, void* tm) { REAL(isc_decode_sql_date)(d, tm); }
void ISC_EXPORT isc_encode_sql_time(const void* tm, ISC_TIME* t) { REAL(isc_encode_sql_time)(tm, t); }
void ISC_EXPORT isc_decode_sql_time(const ISC_TIME* t, void* tm) { REAL(isc_decode_sql_time)(t, tm); }
void ISC_EXPORT isc_encode_timestamp(const void* tm, ISC_TIMESTAMP* ts) { REAL(isc_encode_timestamp)(tm, ts); }
void ISC_EXPORT isc_decode_timestamp(const ISC_TIMESTAMP* ts, void* tm) { REAL(isc_decode_timestamp)(ts, tm); }
ISC_LONG ISC_EXPORT fb_interpret(ISC_SCHAR* buffer, unsigned int size, const ISC_STATUS** st) {
  return REAL(fb_interpret)(buffer, size, st);
}
void ISC_EXPORT fb_sqlstate(char* state, const ISC_STATUS* st) { REAL(fb_sqlstate)(state, st); }
ISC_LONG ISC_EXPORT isc_interprete(ISC_SCHAR* buffer, ISC_STATUS** st) {
  return reinterpret_cast<ISC_LONG (*)(ISC_SCHAR*, ISC_STATUS**)>(dlsym(real(), "isc_interprete"))(buffer, st);
}

}  // extern "C"
