#include "app/cli/dump_command.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "common/native_path.h"
#include "common/text.h"
#include "common/value_text.h"
#include "import/report/report_archive.h"
#include "import/tablefile/base64.h"
#include "import/tablefile/table_file.h"

namespace halvoris {

namespace {

using tablefile::TableFile;
using Json = nlohmann::ordered_json;

// A report entry larger than this is refused rather than read into memory.
constexpr std::uint64_t kMaxEntryBytes = std::uint64_t{1} << 30;

// What went wrong in both languages: the Chinese line says what, the English one says exactly why.
class DumpError : public std::runtime_error {
 public:
  DumpError(std::string zh, const std::string& en) : std::runtime_error(en), zh_(std::move(zh)) {}
  const std::string& zh() const { return zh_; }

 private:
  std::string zh_;
};

// One line of output. Text is UTF-8 already; a byte that is not is shown as U+FFFD rather than
// ending the dump.
void printLine(std::ostream& out, const Json& line) {
  // Indent -1 keeps the object on one line, which the one-record-per-line output depends on.
  out << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

// A number as the shortest text that reads back the same; the library would spell it otherwise
// ("100.0", "0.0001" for "1e-04").
std::string numberText(double d) {
  // JSON has no NaN or infinity and the library would write null for them, so they go out as
  // quoted strings and stay distinct from a real Null.
  if (std::isnan(d)) return Json("NaN").dump();
  if (std::isinf(d)) return Json(d < 0 ? "-Infinity" : "Infinity").dump();
  return valueText(Value(d), isoSpelling());
}

// printTable sends Double to numberText instead of here, because a double put into a Json would
// get the library's own spelling.
Json jsonValue(const Value& v) {
  switch (v.type()) {
    case Value::Type::Null:
      return nullptr;
    case Value::Type::Bool:
      return v.asBool();
    case Value::Type::Int:
      return v.asInt();
    case Value::Type::Text:
      return cp936ToUtf8(v.asBytes());
    case Value::Type::Bytes:
      return tablefile::base64Encode(v.asBytes());
    default:
      return valueText(v, isoSpelling());
  }
}

void printTable(TableFile& table, std::ostream& out) {
  Json fields = Json::array();
  for (const tablefile::Field& f : table.fields())
    fields.push_back({{"name", cp936ToUtf8(f.name)}, {"type", tablefile::fieldTypeName(f.type)}, {"size", f.size}});
  printLine(out, {{"fields", fields}});
  const std::size_t count = table.fields().size();
  for (table.first(); !table.eof(); table.next()) {
    // The array is built by hand so that numberText's result goes in unquoted and unaltered: an
    // Int 7, a Text "a" and a Null give [7,"a",null].
    std::string row = "[";
    for (std::size_t i = 0; i < count; ++i) {
      if (i) row += ',';
      const Value v = table.value(static_cast<int>(i));
      row += v.type() == Value::Type::Double ? numberText(v.asDouble())
                                             : jsonValue(v).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    out << row << "]\n";
  }
}

// What the import would unpack, read in memory: the same entries, names and refusals.
void dumpReport(const std::string& path, std::ostream& out) {
  const std::string shown = utf8FromNative(path);
  bool any = false;
  try {
    const ReportArchive archive(path);
    std::vector<char> buffer(65536);
    for (std::size_t i = 0; i < archive.count(); ++i) {
      const std::optional<ArchiveEntry> entry = archive.entry(i);
      if (!entry) continue;  // a folder
      if (entry->size > kMaxEntryBytes)
        throw DumpError(shown + ": 条目 " + entry->name + " 太大，不读", entry->name + ": the entry is too large");
      EntryStream stream = archive.open(*entry);
      std::string bytes;
      bytes.reserve(static_cast<std::size_t>(entry->size));
      while (const std::size_t n = stream.read(buffer.data(), buffer.size())) bytes.append(buffer.data(), n);
      stream.close();
      printLine(out, {{"entry", entry->name}});
      any = true;
      try {
        TableFile table = TableFile::fromBuffer(std::move(bytes));
        printTable(table, out);
      } catch (const tablefile::TableFileError& e) {
        throw DumpError(shown + ": 条目 " + entry->name + " 不是读得出的表文件", entry->name + ": " + e.what());
      }
    }
  } catch (const UnpackFailure& f) {
    std::string text = shown + ": " + unpackErrorText(f.error);
    if (!f.detail.empty() && f.detail != shown) text += " (" + f.detail + ")";
    throw DumpError(shown + ": 上报数据文件读不出", text);
  }
  if (!any) throw DumpError(shown + ": 其中没有表文件", shown + ": the file holds no table file");
}

bool isReport(const std::string& path) {
  const std::string ext = asciiUpper(nativeFromPath(pathFromNative(path).extension()));
  return ext == ".DAT" || startsAsZipArchive(path);
}

}  // namespace

int runDumpCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1 || args[0].empty()) {
    err << "用法 / usage: halvoris-cli dump FILE\n";
    return 2;
  }
  const std::string& path = args[0];
  try {
    if (isReport(path)) {
      dumpReport(path, out);
    } else {
      try {
        TableFile table = TableFile::load(path);
        printTable(table, out);
      } catch (const tablefile::TableFileError& e) {
        std::error_code ec;
        const bool exists = std::filesystem::exists(pathFromNative(path), ec);
        throw DumpError(utf8FromNative(path) + (exists ? ": 不是读得出的表文件" : ": 文件不存在或不能读取"), e.what());
      }
    }
  } catch (const DumpError& e) {
    out.flush();
    err << "halvoris-cli dump: " << e.zh() << '\n' << e.what() << '\n';
    return 1;
  } catch (const std::exception& e) {
    out.flush();
    err << "halvoris-cli dump: " << utf8FromNative(path) << ": 读不出\n" << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace halvoris
