#pragma once
// The one exception type of the database client layer. Every failed client call goes through
// checkStatus(), which keeps the engine's codes and builds the text with the client's own
// formatter; the layer's own conversion checks raise the same type with the engine's codes.

#include <stdexcept>
#include <string>
#include <vector>

namespace halvoris::db {

class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(std::string message, long sqlCode, long engineCode, std::string sqlState,
                std::vector<long> engineCodes = {}, std::string parameter = {});

  // SQLCODE as isc_sqlcode computes it (0 when the error did not come from the engine).
  long sqlCode() const { return sqlCode_; }
  // The primary engine (gds) code: the first code of the status vector.
  long engineCode() const { return engineCode_; }
  // Every engine code of the status vector, in order.
  const std::vector<long>& engineCodes() const { return engineCodes_; }
  bool hasEngineCode(long code) const;
  // Five characters, or empty when the client library gives none.
  const std::string& sqlState() const { return sqlState_; }
  // The parameter whose value the layer refused to convert; empty for the engine's own errors.
  // Callers read it here, never from the message, which is for people.
  const std::string& parameter() const { return parameter_; }

 private:
  long sqlCode_;
  long engineCode_;
  std::string sqlState_;
  std::vector<long> engineCodes_;
  std::string parameter_;
};

// The attachment is gone (shut down, the network or the server lost): nothing more can be done
// on it, and the engine discards its uncommitted work.
bool attachmentLost(const DatabaseError& e);
// The statement was cancelled on request (fb_cancel_operation).
bool operationCancelled(const DatabaseError& e);
// A statement that returns values was run again on its handle while the server held its cursor
// open (Firebird 2.0 and 2.1 treat a returning EXECUTE BLOCK as a select: -502).
bool cursorStillOpen(const DatabaseError& e);

}  // namespace halvoris::db
