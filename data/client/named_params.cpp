#include "data/client/named_params.h"

#include "common/ascii_case.h"

namespace halvoris::db {

namespace {

bool nameByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c >= 0x80;
}

// Index just past a quoted run that starts at `i` with `quote`; a doubled quote stays inside.
std::size_t skipQuoted(std::string_view s, std::size_t i, char quote) {
  // An unterminated run reaches to the end of the text.
  ++i;
  while (i < s.size()) {
    if (s[i] == quote) {
      if (i + 1 < s.size() && s[i + 1] == quote) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return s.size();
}

bool wordAt(std::string_view s, std::size_t i, std::string_view word) {
  if (i + word.size() > s.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (asciiLower(s[i + k]) != word[k]) return false;
  return i + word.size() == s.size() || !nameByte(static_cast<unsigned char>(s[i + word.size()]));
}

// Whether the statement is an EXECUTE BLOCK, whose body refers to its variables as :NAME.
bool isExecuteBlock(std::string_view s) {
  std::size_t i = s.find_first_not_of(" \t\r\n");
  if (i == std::string_view::npos || !wordAt(s, i, "execute")) return false;
  i = s.find_first_not_of(" \t\r\n", i + 7);
  return i != std::string_view::npos && wordAt(s, i, "block");
}

}  // namespace

NamedSql parseNamedParameters(std::string_view s) {
  NamedSql out;
  out.sql.reserve(s.size());
  const bool block = isExecuteBlock(s);
  int depth = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    std::size_t end = i + 1;
    if (block) {
      // Markers stand in the block's parameter list only; from its AS on, the text is PSQL.
      if (c == '(') ++depth;
      if (c == ')') --depth;
      // Parentheses keep the AS of a CAST in the parameter list from ending it: only an AS at
      // depth 0 does.
      if (depth == 0 && (i == 0 || !nameByte(static_cast<unsigned char>(s[i - 1]))) && wordAt(s, i, "as")) {
        out.sql.append(s.substr(i));
        break;
      }
    }
    if (c == '\'' || c == '"') {
      end = skipQuoted(s, i, c);
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      end = s.find('\n', i);
      end = end == std::string_view::npos ? s.size() : end;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      end = s.find("*/", i + 2);
      end = end == std::string_view::npos ? s.size() : end + 2;
    } else if (c == '?') {
      // The empty name keeps the list in step with the markers; the '?' itself is copied below.
      out.names.emplace_back();
    } else if (c == ':' && i + 1 < s.size()) {
      if (s[i + 1] == '"') {
        const std::size_t close = skipQuoted(s, i + 1, '"');
        std::string name;
        // Stops before the closing quote: :"a""b" gives the name a"b.
        for (std::size_t k = i + 2; k + 1 < close; ++k) {
          name += s[k];
          if (s[k] == '"') ++k;  // a doubled quote stands for one
        }
        if (!name.empty()) {
          out.names.push_back(std::move(name));
          out.sql += '?';
          i = close;
          continue;
        }
      } else if (nameByte(static_cast<unsigned char>(s[i + 1]))) {
        std::size_t k = i + 1;
        while (k < s.size() && nameByte(static_cast<unsigned char>(s[k]))) ++k;
        // A name used twice is recorded twice, once for each '?'.
        out.names.emplace_back(s.substr(i + 1, k - i - 1));
        out.sql += '?';
        i = k;
        continue;
      }
    }
    out.sql.append(s.substr(i, end - i));
    i = end;
  }
  return out;
}

}  // namespace halvoris::db
