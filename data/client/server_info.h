#pragma once
// What the server of a connection is, from its answers to isc_database_info, and which of the
// statement forms beyond the plain ones it takes. The users' databases are served by
// InterBase-era servers: every form that only later servers know is used only where the version
// says the server has it, and dropped for the rest of the connection when the server refuses it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvoris::db {

struct ServerCapabilities {
  bool executeBlock = false;      // EXECUTE BLOCK (Firebird 2.0)
  bool maxvalue = false;          // the built-in MAXVALUE (Firebird 2.1)
  bool expressionParams = false;  // '?' inside an expression, as in GEN_ID(G, ? - GEN_ID(G, 0)) (Firebird 2.1)
  bool blobAsText = false;        // a BLOB parameter that takes its value as text (Firebird 2.5)
  // A block that returns values runs again on its handle (Firebird 2.5; before, such a block is a
  // select whose cursor stays open: its second execution is refused with -502).
  bool returningBlockRepeats = false;
};

struct ServerInfo {
  enum class Family { Unknown, InterBase, Firebird };
  Family family = Family::Unknown;
  int major = 0, minor = 0;
  std::string version;  // the version text as the server gave it; empty when it gave none
  ServerCapabilities can;

  // "Firebird 2.0", "InterBase 6.0", or "版本不明".
  std::string name() const;
};

// The server as its answers tell: `isc` for isc_info_isc_version, `firebird` for Firebird's own
// isc_info_firebird_version (absent where the server does not know the item, as InterBase does).
// Firebird answers the first with the version InterBase tools expect ("LI-V6.3.x Firebird 2.0"),
// the second with its own ("LI-V2.0.7.13318 Firebird 2.0"). A server that cannot be told gets
// the plain forms only.
ServerInfo serverFromVersions(const std::optional<std::string>& isc, const std::optional<std::string>& firebird);

// The first text of each version item in an isc_database_info answer; an item the server
// reports as an error, or leaves out, stays empty.
struct VersionAnswers {
  std::optional<std::string> isc, firebird;
};
VersionAnswers parseVersionAnswers(std::string_view answer);

// A statement form that the server refused, and what is done instead; kept for the run log.
struct Refusal {
  std::string form;  // what was refused, e.g. "MAXVALUE"
  long sqlCode = 0;
  std::vector<long> engineCodes;
  std::string instead;  // what the tool does instead
  // "MAXVALUE（SQLCODE -804，引擎代码 335544569/335544876），改用 CASE"
  std::string text() const;
};

// The client configuration of an attachment that offers Legacy_Auth, sent only after the server
// refused the client's own methods (Firebird 1.5 refuses any other method offered first); the
// modern methods follow it, so that a server that has them still uses them.
inline constexpr std::string_view kLegacyAuthConfig = "AuthClient = Legacy_Auth, Srp256, Srp";

}  // namespace halvoris::db
