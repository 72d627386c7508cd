#include "data/client/server_info.h"

#include <ibase.h>

#include <cctype>

#include "common/little_endian.h"

namespace halvoris::db {

namespace {

// "X.Y" at `at` of `text` (digits, a dot, digits); false when it is not there.
bool readVersion(std::string_view text, std::size_t at, int& major, int& minor) {
  auto number = [&](std::size_t& i, int& out) {
    const std::size_t begin = i;
    out = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - begin < 4)
      out = out * 10 + (text[i++] - '0');
    return i > begin;
  };
  std::size_t i = at;
  if (!number(i, major) || i >= text.size() || text[i] != '.') return false;
  ++i;
  return number(i, minor);
}

// The version after "Firebird " in a version text ("LI-V6.3.7.13318 Firebird 2.0").
bool firebirdVersion(std::string_view text, int& major, int& minor) {
  for (std::size_t at = text.find("Firebird "); at != std::string_view::npos; at = text.find("Firebird ", at + 1))
    if (readVersion(text, at + 9, major, minor)) return true;
  return false;
}

// The version after the platform's "XX-V" (also "-T" test and "-B" beta builds): "WI-V6.0.1.6".
bool iscVersion(std::string_view text, int& major, int& minor) {
  const std::size_t dash = text.find('-');
  return dash != std::string_view::npos && dash + 2 < text.size() &&
         std::isalpha(static_cast<unsigned char>(text[dash + 1])) && readVersion(text, dash + 2, major, minor);
}

ServerCapabilities capabilitiesOf(const ServerInfo& s) {
  ServerCapabilities c;
  if (s.family != ServerInfo::Family::Firebird) return c;  // InterBase, and a server we cannot tell: plain forms
  const int v = s.major * 100 + s.minor;
  c.executeBlock = v >= 200;
  c.maxvalue = c.expressionParams = v >= 201;
  c.blobAsText = c.returningBlockRepeats = v >= 205;
  return c;
}

}  // namespace

std::string Refusal::text() const {
  std::string codes;
  for (long c : engineCodes) codes += (codes.empty() ? "" : "/") + std::to_string(c);
  return form + "（SQLCODE " + std::to_string(sqlCode) + (codes.empty() ? "" : "，引擎代码 " + codes) + "），" +
         instead;
}

std::string ServerInfo::name() const {
  const std::string number = std::to_string(major) + "." + std::to_string(minor);
  switch (family) {
    case Family::Firebird:
      return "Firebird " + number;
    case Family::InterBase:
      return "InterBase " + number;
    case Family::Unknown:
      break;
  }
  return "版本不明";
}

ServerInfo serverFromVersions(const std::optional<std::string>& isc, const std::optional<std::string>& firebird) {
  ServerInfo s;
  s.version = firebird && !firebird->empty() ? *firebird : isc.value_or("");
  int major = 0, minor = 0;
  if ((firebird && firebirdVersion(*firebird, major, minor)) || (isc && firebirdVersion(*isc, major, minor))) {
    s.family = ServerInfo::Family::Firebird;
  } else if (isc && iscVersion(*isc, major, minor)) {
    // No Firebird in its answers: InterBase, whose own version this is.
    s.family = ServerInfo::Family::InterBase;
  } else {
    major = minor = 0;
  }
  s.major = major;
  s.minor = minor;
  s.can = capabilitiesOf(s);
  return s;
}

VersionAnswers parseVersionAnswers(std::string_view a) {
  VersionAnswers out;
  std::size_t i = 0;
  auto u16 = [&](std::size_t at) -> std::size_t { return get16(a, at); };
  while (i + 3 <= a.size()) {
    const auto item = static_cast<unsigned char>(a[i]);
    if (item == isc_info_end || item == isc_info_truncated) break;
    const std::size_t length = u16(i + 1);
    const std::size_t data = i + 3;
    if (data + length > a.size()) break;
    // A version item: a count, then each text as a length byte and its bytes; the first is the server's.
    if ((item == isc_info_isc_version || item == isc_info_firebird_version) && length >= 2) {
      const std::size_t n = static_cast<unsigned char>(a[data + 1]);
      if (a[data] > 0 && 2 + n <= length) {
        std::string text(a.substr(data + 2, n));
        (item == isc_info_isc_version ? out.isc : out.firebird) = std::move(text);
      }
    }
    i = data + length;
  }
  return out;
}

}  // namespace halvoris::db
