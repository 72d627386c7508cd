#include "app/cli/dump_command.h"

#include <zip.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "common/native_path.h"
#include "common/text.h"
#include "import/report/zip_file.h"
#include "import/tablefile/base64.h"
#include "import/tablefile/table_file.h"

namespace halvoris {

namespace {

using tablefile::TableFile;

// A report entry larger than this is refused rather than read into memory.
constexpr zip_uint64_t kMaxEntryBytes = zip_uint64_t{1} << 30;

class DumpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void jsonString(std::ostream& out, std::string_view utf8) {
  out << '"';
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out << "\\\"";
        break;
      case '\\':
        out << "\\\\";
        break;
      case '\n':
        out << "\\n";
        break;
      case '\r':
        out << "\\r";
        break;
      case '\t':
        out << "\\t";
        break;
      default:
        if (u < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", u);
          out << buf;
        } else {
          out << c;
        }
    }
  }
  out << '"';
}

std::string timeText(Time t, bool millis) {
  const int ms = t.ticks / 10;
  char buf[32];
  if (millis)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  else
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
  return buf;
}

void jsonValue(std::ostream& out, const Value& v) {
  switch (v.type()) {
    case Value::Type::Null:
      out << "null";
      break;
    case Value::Type::Bool:
      out << (v.asBool() ? "true" : "false");
      break;
    case Value::Type::Int:
      out << v.asInt();
      break;
    case Value::Type::Double: {
      const double d = v.asDouble();
      if (std::isnan(d)) {
        out << "\"NaN\"";
      } else if (std::isinf(d)) {
        out << (d < 0 ? "\"-Infinity\"" : "\"Infinity\"");
      } else {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, d);  // shortest text that reads back the same
        out.write(buf, r.ptr - buf);
      }
      break;
    }
    case Value::Type::Decimal:
      jsonString(out, v.asDecimal().text);
      break;
    case Value::Type::Date:
      jsonString(out, v.asDate().isoText());
      break;
    case Value::Type::Time:
      jsonString(out, timeText(v.asTime(), false));
      break;
    case Value::Type::DateTime:
      jsonString(out, v.asDateTime().date.isoText() + " " + timeText(v.asDateTime().time, true));
      break;
    case Value::Type::Text:
      jsonString(out, cp936ToUtf8(v.asBytes()));
      break;
    case Value::Type::Bytes:
      jsonString(out, tablefile::base64Encode(v.asBytes()));
      break;
  }
}

void printTable(TableFile& table, std::ostream& out) {
  out << "{\"fields\":[";
  const auto& fields = table.fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) out << ',';
    out << "{\"name\":";
    jsonString(out, cp936ToUtf8(fields[i].name));
    out << ",\"type\":";
    jsonString(out, tablefile::fieldTypeName(fields[i].type));
    out << ",\"size\":" << fields[i].size << '}';
  }
  out << "]}\n";
  for (table.first(); !table.eof(); table.next()) {
    out << '[';
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i) out << ',';
      jsonValue(out, table.value(static_cast<int>(i)));
    }
    out << "]\n";
  }
}

std::string zipErrorText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Names are stored in code page 936 unless the archive marks them as UTF-8.
std::string entryName(zip_t* z, zip_uint64_t i) {
  const char* raw = zip_get_name(z, i, ZIP_FL_ENC_RAW);
  const char* strict = zip_get_name(z, i, ZIP_FL_ENC_STRICT);
  if (!raw) return "#" + std::to_string(i + 1);
  if (strict && std::string_view(raw) == strict) return raw;
  return cp936ToUtf8(raw);
}

std::string readEntry(zip_t* z, zip_uint64_t i, const std::string& name) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(z, i, 0, &st) != 0) throw DumpError(name + ": " + zip_strerror(z));
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    throw DumpError(name + ": the entry is encrypted");
  if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxEntryBytes) throw DumpError(name + ": the entry is too large");
  std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(z, i, 0));
  if (!f) throw DumpError(name + ": " + zip_strerror(z));
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.size));
  char buf[65536];
  while (true) {
    const zip_int64_t n = zip_fread(f.get(), buf, sizeof buf);
    if (n < 0) throw DumpError(name + ": " + zip_error_strerror(zip_file_get_error(f.get())));
    if (n == 0) break;
    // Stated sizes can lie: never hold more than the entry says it has.
    if (bytes.size() + static_cast<std::size_t>(n) > st.size)
      throw DumpError(name + ": the entry is longer than stated");
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  if (bytes.size() != st.size) throw DumpError(name + ": the entry is shorter than stated");
  return bytes;
}

void dumpReport(const std::string& path, std::ostream& out) {
  std::error_code ec;
  const std::filesystem::path file = pathFromNative(path);
  if (std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) == 0 && !ec)
    return;  // a zero-byte report is an empty archive
  int code = 0;
  std::unique_ptr<zip_t, ZipCloser> z(openZipFile(path, ZIP_RDONLY | ZIP_CHECKCONS, code));
  if (!z) throw DumpError(utf8FromNative(path) + ": " + zipErrorText(code));
  const zip_int64_t count = zip_get_num_entries(z.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const std::string name = entryName(z.get(), index);
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) continue;  // a folder
    std::string bytes = readEntry(z.get(), index, name);
    out << "{\"entry\":";
    jsonString(out, name);
    out << "}\n";
    try {
      TableFile table = TableFile::fromBuffer(std::move(bytes));
      printTable(table, out);
    } catch (const tablefile::TableFileError& e) {
      throw DumpError(name + ": " + e.what());
    }
  }
}

bool isReport(const std::string& path) {
  const std::string ext = asciiUpper(nativeFromPath(pathFromNative(path).extension()));
  if (ext == ".DAT") return true;
  std::ifstream in(pathFromNative(path), std::ios::binary);
  char head[4] = {};
  in.read(head, 4);
  return in.gcount() == 4 && head[0] == 'P' && head[1] == 'K' &&
         ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6));
}

}  // namespace

int runDumpCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1 || args[0].empty()) {
    err << "usage: halvoris-cli dump FILE\n";
    return 2;
  }
  const std::string& path = args[0];
  try {
    if (isReport(path)) {
      dumpReport(path, out);
    } else {
      TableFile table = TableFile::load(path);
      printTable(table, out);
    }
  } catch (const std::exception& e) {
    out.flush();
    err << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace halvoris
