/*
 * Turns a safety record into lines of "key: value" text and back. The database path and the
 * enterprise code are written twice, readable and in hex; reading takes the hex lines alone and
 * passes over the readable ones like any key it does not know. A malformed number or hex value, or
 * a required line that is absent, gives no record at all instead of a partial one.
 */
#include "import/safety_record.h"

#include <algorithm>
#include <sstream>

#include "common/hex.h"
#include "common/kinds.h"
#include "common/native_path.h"
#include "import/run_failure_detail.h"

namespace halvoris {

std::string formatSafetyRecord(const SafetyRecord& r) {
  std::ostringstream o;
  o << "halvoris-safety-copy: 1\n";
  o << "tool: " << r.tool << "\n";
  o << "time: " << r.time << "\n";
  o << "kind: " << r.kind << "\n";
  o << "database: " << utf8FromNative(r.database) << "\n";
  o << "database-hex: " << lowerHex(r.database) << "\n";
  o << "corp-code: " << shownText(r.corpCode) << "\n";
  o << "corp-code-hex: " << lowerHex(r.corpCode) << "\n";
  o << "schema-generation: " << r.schemaGeneration << "\n";
  for (const auto& t : r.tables) o << "table: " << t.name << " " << t.value << "\n";
  for (const auto& g : r.generators) o << "generator: " << g.name << " " << g.value << "\n";
  return o.str();
}

std::optional<SafetyRecord> parseSafetyRecord(std::string_view text) {
  SafetyRecord r;
  // These tell an absent line from one with an empty value, which the record's fields alone could
  // not show.
  bool header = false, database = false, code = false;
  std::istringstream in{std::string(text)};
  std::string line;
  auto count = [](const std::string& v) -> std::optional<SafetyRecord::Count> {
    // Split at the last space, so a name may hold spaces: "A B 12" gives "A B" and 12.
    const std::size_t sp = v.rfind(' ');
    if (sp == std::string::npos || sp == 0) return std::nullopt;
    try {
      std::size_t used = 0;
      const std::string number = v.substr(sp + 1);
      const long long n = std::stoll(number, &used);
      // stoll stops quietly at the first character that is no digit, so "12x" would pass as 12
      // without this check.
      if (used != number.size()) return std::nullopt;
      return SafetyRecord::Count{v.substr(0, sp), n};
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  auto integer = [](const std::string& v) -> std::optional<int> {
    // Three digits at most, so stoi cannot overflow; signs and blanks are refused.
    if (v.empty() || v.size() > 3 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    return std::stoi(v);
  };
  while (std::getline(in, line)) {
    // The first ": " ends the key, so a value may contain further ones.
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon), value = line.substr(colon + 2);
    if (key == "halvoris-safety-copy") {
      header = value == "1";
    } else if (key == "tool") {
      r.tool = value;
    } else if (key == "time") {
      r.time = value;
    } else if (key == "kind") {
      const auto k = integer(value);
      if (!k || !Kind::fromNumber(*k)) return std::nullopt;
      r.kind = *k;
    } else if (key == "database-hex") {
      const auto v = bytesOfLowerHex(value);
      if (!v) return std::nullopt;
      r.database = *v;
      database = true;
    } else if (key == "corp-code-hex") {
      const auto v = bytesOfLowerHex(value);
      if (!v) return std::nullopt;
      r.corpCode = *v;
      code = true;
    } else if (key == "schema-generation") {
      const auto g = integer(value);
      if (!g) return std::nullopt;
      r.schemaGeneration = *g;
    } else if (key == "table" || key == "generator") {
      const auto c = count(value);
      if (!c) return std::nullopt;
      (key == "table" ? r.tables : r.generators).push_back(*c);
    }
  }
  // A 0 stands for a missing line here, so a generation written as 0 is refused as well.
  if (!header || !database || !code || r.kind == 0 || r.schemaGeneration == 0 || r.time.empty()) return std::nullopt;
  return r;
}

}  // namespace halvoris
