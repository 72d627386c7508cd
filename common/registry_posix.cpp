// The registry file that stands in for HKEY_CURRENT_USER off Windows. The file is read afresh by
// every accessor; a key that an accessor creates is appended as a section of its own and the
// file is written back atomically (temporary file, then rename), so a reader never sees half a file.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "common/registry.h"
#include "common/text.h"

namespace halvoris {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRoot = "HKEY_CURRENT_USER";

// The default value, written as "@" in the file, is kept under the empty name.
struct Key {
  std::map<std::string, RegValue> values;  // by upper-cased name
};

// Remembered from loading so that createKey() appends in the encoding the file already has; one
// file must not mix the two.
enum class FileEncoding { Utf8, Utf16 };

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns "41,00,42" into three bytes. Separators may repeat or be missing, but each byte needs two
// digits, so "4,1" fails. An empty list succeeds with no bytes; after a failure `out` may hold the
// bytes read so far.
bool parseHexList(std::string_view s, std::string& out) {
  out.clear();
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ',' || s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    if (i + 1 >= s.size()) return false;
    const int a = hexDigit(s[i]), b = hexDigit(s[i + 1]);
    if (a < 0 || b < 0) return false;
    out += static_cast<char>(a * 16 + b);
    i += 2;
  }
  return true;
}

// Reads a quoted string starting at s[i] == '"'; leaves i after the closing quote.
bool parseQuoted(std::string_view s, std::size_t& i, std::string& out) {
  out.clear();
  if (i >= s.size() || s[i] != '"') return false;
  for (++i; i < s.size(); ++i) {
    // A backslash makes the next character literal, so an escaped quote does not end the string
    // and a doubled backslash yields one.
    if (s[i] == '\\' && i + 1 < s.size()) {
      out += s[++i];
    } else if (s[i] == '"') {
      ++i;
      return true;
    } else {
      out += s[i];
    }
  }
  return false;
}

// Keeps the file's bytes next to the parsed keys. Writing appends to those bytes instead of
// rebuilding the file from the keys, so comments, other hives and entries the parser skips
// survive.
class RegistryFile {
 public:
  explicit RegistryFile(std::string path) : path_(std::move(path)) { load(); }

  bool readable() const { return readable_; }

  bool keyExists(const std::string& fullPath) const {
    const std::string u = asciiUpper(fullPath);
    // The root and its SOFTWARE key exist even in an empty registry, so opening them never writes
    // the file.
    if (u == asciiUpper(kRoot) || u == asciiUpper(std::string(kRoot) + "\\SOFTWARE")) return true;
    if (keys_.count(u)) return true;
    // A section for a subkey implies its parents, as in a hand-written file.
    const std::string prefix = u + "\\";
    // The map is sorted, so if a subkey exists, the first key not below the prefix is one. The
    // closing backslash in the prefix stops "...\AB" from counting as a child of "...\A".
    auto it = keys_.lower_bound(prefix);
    return it != keys_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
  }

  // Null for a parent that is only implied by a subkey's section: keyExists() accepts such a key,
  // but it has no values.
  const Key* key(const std::string& fullPath) const {
    auto it = keys_.find(asciiUpper(fullPath));
    return it == keys_.end() ? nullptr : &it->second;
  }

  bool createKey(const std::string& fullPath) {
    // The leading line break ends a last line that lacks one; otherwise the bracket would not
    // start a line and the section would be lost.
    std::string section = "\r\n[" + fullPath + "]\r\n";
    std::string bytes = raw_;
    if (bytes.empty()) {
      encoding_ = FileEncoding::Utf8;
      bytes = "Windows Registry Editor Version 5.00\r\n";
    }
    bytes += encoding_ == FileEncoding::Utf16 ? utf8ToUtf16le(section) : section;
    std::error_code ec;
    const fs::path target(path_);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // Placed beside the target, because a rename is atomic only within one file system. The
    // process number keeps two writers' temporary files apart.
    const std::string tmp = path_ + ".tmp" + std::to_string(::getpid());
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      out.flush();
      // Tested after the flush, so a full disk is noticed while the old file is still in place.
      if (!out) {
        fs::remove(tmp, ec);
        return false;
      }
    }
    if (std::rename(tmp.c_str(), path_.c_str()) != 0) {
      fs::remove(tmp, ec);
      return false;
    }
    // Memory changes only after the rename has succeeded, so a failed creation leaves the key
    // unknown here too.
    raw_ = std::move(bytes);
    keys_[asciiUpper(fullPath)];
    return true;
  }

 private:
  void load() {
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
      // A missing file is an empty registry; one that exists but cannot be read is not.
      std::error_code ec;
      readable_ = !fs::exists(path_, ec);
      return;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    raw_ = ss.str();
    std::string text = raw_;
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF &&
        static_cast<unsigned char>(text[1]) == 0xFE) {
      encoding_ = FileEncoding::Utf16;
      // The byte-order mark is dropped from the text to be parsed, while raw_ keeps it for writing
      // back.
      text = utf16leToUtf8(std::string_view(text).substr(2));
    } else if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      text.erase(0, 3);
    }
    parse(text);
  }

  void parse(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream is(text);
    while (std::getline(is, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // hex lists continue on the next line after a trailing backslash
      if (!lines.empty() && !lines.back().empty() && lines.back().back() == '\\' &&
          lines.back().find("=hex") != std::string::npos) {
        // A line `"a"=hex:01,\` followed by `  02` becomes `"a"=hex:01,02`. If the joined line
        // ends in a backslash again, the next one is added as well.
        lines.back().pop_back();
        lines.back() += trimBlanks(line);
      } else {
        lines.push_back(line);
      }
    }
    const bool ansi = !lines.empty() && trimBlanks(lines[0]) == "REGEDIT4";
    Key* current = nullptr;
    for (const std::string& raw : lines) {
      const std::string l = trimBlanks(raw);
      if (l.empty() || l[0] == ';') continue;
      if (l[0] == '[') {
        // Searched from the end, as a key name may itself contain a closing bracket.
        const std::size_t close = l.rfind(']');
        std::string name = l.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (!name.empty() && name[0] == '-') {  // a deletion entry
          current = nullptr;
          continue;
        }
        if (asciiUpper(name).rfind("HKEY_CURRENT_USER", 0) == 0) {
          // Several sections for one key share this entry, with later values replacing earlier
          // ones of the same name.
          current = &keys_[asciiUpper(name)];
        } else {
          current = nullptr;  // other hives are not ours
        }
        continue;
      }
      if (!current) continue;
      std::size_t i = 0;
      std::string name;
      if (l[0] == '@') {
        i = 1;
      } else if (!parseQuoted(l, i, name)) {
        continue;
      }
      if (i >= l.size() || l[i] != '=') continue;
      const std::string_view data = std::string_view(l).substr(i + 1);
      RegValue v;
      if (!data.empty() && data[0] == '"') {
        std::size_t j = 0;
        std::string s;
        if (!parseQuoted(data, j, s)) continue;
        v.type = static_cast<unsigned>(RegType::String);
        v.data = s;
      } else if (data.rfind("dword:", 0) == 0) {
        const unsigned long n = std::strtoul(std::string(data.substr(6)).c_str(), nullptr, 16);
        v.type = static_cast<unsigned>(RegType::Dword);
        // Lowest byte first, whatever the host's byte order: dword:00000102 is stored as 02 01 00
        // 00.
        for (int b = 0; b < 4; ++b) v.data += static_cast<char>((n >> (8 * b)) & 0xFF);
      } else if (data.rfind("hex:", 0) == 0) {
        v.type = static_cast<unsigned>(RegType::Binary);
        if (!parseHexList(data.substr(4), v.data)) continue;
      } else if (data.rfind("hex(", 0) == 0) {
        const std::size_t close = data.find("):");
        if (close == std::string_view::npos) continue;
        // The type number is hexadecimal, so hex(b) is 11, RegType::Qword.
        v.type = static_cast<unsigned>(std::strtoul(std::string(data.substr(4, close - 4)).c_str(), nullptr, 16));
        if (!parseHexList(data.substr(close + 2), v.data)) continue;
        if (!ansi && (v.type == static_cast<unsigned>(RegType::String) ||
                      v.type == static_cast<unsigned>(RegType::ExpandString) ||
                      v.type == static_cast<unsigned>(RegType::MultiString)))
          v.data = utf16leToUtf8(v.data);  // regedit 5 writes these as UTF-16LE
      } else if (data == "-") {
        current->values.erase(asciiUpper(name));
        continue;
      } else {
        continue;
      }
      // Malformed entries have left the loop pass by now, so they neither store half a value nor
      // disturb an earlier one.
      current->values[asciiUpper(name)] = std::move(v);
    }
  }

  std::string path_;
  std::string raw_;
  FileEncoding encoding_ = FileEncoding::Utf8;
  bool readable_ = true;
  std::map<std::string, Key> keys_;
};

}  // namespace

std::string registryFilePath() {
  // A variable that is set but empty counts as unset, here and below. Without HOME the path starts
  // at the working directory.
  if (const char* p = std::getenv("HALVORIS_REGISTRY"); p && *p) return p;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/MORV/registry.reg";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/MORV/registry.reg";
}

class RegistryAccessor::Impl {
 public:
  Impl() : file(registryFilePath()), current(kRoot) {}
  RegistryFile file;
  std::string current;
};

RegistryAccessor::RegistryAccessor() : impl_(std::make_unique<Impl>()) {}
RegistryAccessor::~RegistryAccessor() = default;

// Successive calls nest: "SOFTWARE" and then "MORV" leads to HKEY_CURRENT_USER\SOFTWARE\MORV.
// After a failure the current key is unchanged.
bool RegistryAccessor::openKey(std::string_view name, bool canCreate) {
  if (!impl_->file.readable() || name.empty()) return false;
  const std::string path = impl_->current + "\\" + std::string(name);
  // createKey() runs only when the key is missing and creation is allowed, so opening an existing
  // key leaves the file alone.
  if (!impl_->file.keyExists(path) && !(canCreate && impl_->file.createKey(path))) return false;
  impl_->current = path;
  return true;
}

// An empty result covers a missing value as well as a key without a section of its own. An empty
// name asks for the default value.
std::optional<RegValue> RegistryAccessor::queryValue(std::string_view name) const {
  const Key* k = impl_->file.key(impl_->current);
  if (!k) return std::nullopt;
  auto it = k->values.find(asciiUpper(name));
  if (it == k->values.end()) return std::nullopt;
  return it->second;
}

}  // namespace halvoris
