/*
 * Turns the client library's status vector into a DatabaseError and sorts errors into the few
 * cases callers act on. errorFromStatus collects the text, the SQLSTATE, the SQLCODE and the
 * engine codes; the predicates then search those codes, never the text. lostAttachment makes the
 * same test on a raw vector, for code such as Database::close that holds no exception.
 */
#include "data/client/database_error.h"

#include <ibase.h>
#include <iberror.h>

#include <algorithm>
#include <cstring>

#include "data/client/status.h"

namespace halvoris::db {

DatabaseError::DatabaseError(std::string message, long sqlCode, long engineCode, std::string sqlState,
                             std::vector<long> engineCodes, std::string parameter)
    : std::runtime_error(std::move(message)),
      sqlCode_(sqlCode),
      engineCode_(engineCode),
      sqlState_(std::move(sqlState)),
      engineCodes_(std::move(engineCodes)),
      parameter_(std::move(parameter)) {
  // An error built from a single code gets a one-entry list, so hasEngineCode finds it; code 0
  // leaves the list empty.
  if (engineCodes_.empty() && engineCode_ != 0) engineCodes_.push_back(engineCode_);
}

bool DatabaseError::hasEngineCode(long code) const {
  return std::find(engineCodes_.begin(), engineCodes_.end(), code) != engineCodes_.end();
}

namespace {

// The gds codes of a status vector: isc_arg_gds entries, skipping the arguments in between.
std::vector<long> codesOf(const ISC_STATUS* s) {
  std::vector<long> codes;
  // Entries are a tag and a value, except isc_arg_cstring, which adds a length before its pointer.
  // For gds A, string p, gds B, end, the index goes 0, 2, 4, 6 and the result is A, B. A wrong
  // step would read an argument as a tag.
  for (int i = 0; i < ISC_STATUS_LENGTH && s[i] != isc_arg_end;) {
    const ISC_STATUS kind = s[i];
    if (kind == isc_arg_warning) break;  // warnings that follow are not the error
    if (kind == isc_arg_gds) codes.push_back(static_cast<long>(s[i + 1]));
    if (kind == isc_arg_cstring) {
      i += 3;
    } else {
      i += 2;
    }
  }
  return codes;
}

}  // namespace

DatabaseError errorFromStatus(const ClientLibrary& lib, const ISC_STATUS* status) {
  std::string message;
  char line[1024];
  const ISC_STATUS* cursor = status;
  // Each call formats one message and moves the cursor on; the guard bounds the loop should the
  // formatter never return 0. Two messages "a" and "b" become "a | b".
  for (int guard = 0; guard < ISC_STATUS_LENGTH; ++guard) {
    ISC_LONG n;
    if (lib.fb_interpret) {
      n = lib.fb_interpret(line, sizeof line, &cursor);
    } else if (lib.isc_interprete) {
      auto* mutableCursor = const_cast<ISC_STATUS*>(cursor);
      n = lib.isc_interprete(line, &mutableCursor);
      cursor = mutableCursor;
    } else {
      break;
    }
    if (n <= 0) break;
    if (!message.empty()) message += " | ";
    message.append(line, strnlen(line, sizeof line));
  }
  // Reached when neither formatter was resolved or no text came back.
  if (message.empty()) message = "database error " + std::to_string(status[1]);

  std::string state;
  if (lib.fb_sqlstate) {
    // Five characters and a terminator.
    char buf[6] = {};
    lib.fb_sqlstate(buf, status);
    state.assign(buf, strnlen(buf, 5));
  }
  const long sqlCode = lib.isc_sqlcode ? static_cast<long>(lib.isc_sqlcode(status)) : 0;
  return DatabaseError(std::move(message), sqlCode, static_cast<long>(status[1]), std::move(state), codesOf(status));
}

namespace {
// Shared by lostAttachment and attachmentLost, so a code added here changes both, including which
// detach failures Database::close passes over.
constexpr long kLostCodes[] = {isc_att_shutdown, isc_shutdown,      isc_network_error, isc_lost_db_connection,
                               isc_net_read_err, isc_net_write_err, isc_bad_db_handle};
bool isLostCode(long code) {
  return std::find(std::begin(kLostCodes), std::end(kLostCodes), code) != std::end(kLostCodes);
}
}  // namespace

bool lostAttachment(const ISC_STATUS* status) {
  // A successful call leaves 1 (isc_arg_gds) and then 0, so it is ruled out before the walk.
  if (status[0] != 1 || status[1] == 0) return false;
  const std::vector<long> codes = codesOf(status);
  return std::any_of(codes.begin(), codes.end(), isLostCode);
}

bool attachmentLost(const DatabaseError& e) {
  // Looks at the whole list, because the loss may be reported behind a more general primary code.
  return std::any_of(std::begin(kLostCodes), std::end(kLostCodes), [&e](long code) { return e.hasEngineCode(code); });
}

bool operationCancelled(const DatabaseError& e) { return e.hasEngineCode(isc_cancelled); }

bool cursorStillOpen(const DatabaseError& e) { return e.hasEngineCode(isc_dsql_cursor_open_err); }

}  // namespace halvoris::db
