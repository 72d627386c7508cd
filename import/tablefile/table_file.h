#pragma once
// Reader of client-dataset table files (*.cds), in both their binary and their XML form.
//
// A table file is read into one buffer; loading checks the whole packet and indexes where each
// row starts, and values are decoded only when they are asked for. The rows seen through the
// cursor are the current ones: the change log's deleted rows and superseded versions are left
// out, and fields that a modified version did not repeat are taken from its earlier versions.
// Current rows come in the order a client dataset without an index shows them: by the position
// of each row's first version (the inserted or original row) in the file, so an edited row
// keeps its place. A file without a change log gives its rows in the order stored.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/value.h"

namespace halvoris::tablefile {

// A table file that cannot be read, or a value that cannot be converted; the message names the
// field where one is concerned.
class TableFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class FieldType {
  Int8,
  Int16,
  Int32,
  Int64,
  UInt8,
  UInt16,
  UInt32,
  UInt64,
  Bool,
  Single,    // 4-byte float
  Double,    // 8-byte float; currency fields too (subtype "Money")
  Extended,  // 10-byte x87 float, read as a double
  Bcd,
  FmtBcd,
  Date,
  Time,
  DateTime,            // date and time of day in milliseconds
  SqlTimestamp,        // year, month, day, hour, minute, second, milliseconds
  SqlTimestampOffset,  // the same with a time-zone offset
  String,              // ANSI bytes as stored
  WideString,          // UTF-16, handed out in code page 936
  Bytes,               // fixed length
  VarBytes,
  Blob,      // binary BLOB: graphic, typed binary, OLE, ...
  Memo,      // text BLOB (subtypes Text, Formatted, HMemo)
  WideMemo,  // UTF-16 text BLOB, handed out in code page 936
};

std::string_view fieldTypeName(FieldType type);

struct Field {
  std::string name;  // as stored (code page 936 bytes); the full name when the file carries one
  FieldType type = FieldType::String;
  // Declared size: characters for strings, the byte width of numbers, dates and fixed bytes,
  // the precision of BCD values, the declared width of BLOBs (0 when none is given).
  int size = 0;
  int scale = 0;        // decimals of BCD values
  std::string subtype;  // "Text", "Graphics", "Money", "Autoinc", ... or empty
  std::uint16_t attributes = 0;

  static constexpr std::uint16_t kHidden = 0x0001;
  static constexpr std::uint16_t kReadOnly = 0x0002;
  static constexpr std::uint16_t kRequired = 0x0004;
  static constexpr std::uint16_t kLink = 0x0008;
};

namespace detail {
class Packet;
}

class TableFile {
 public:
  // Binary or XML by the first bytes; throws TableFileError with the reason.
  static TableFile load(const std::string& path);
  static TableFile fromBuffer(std::string bytes);

  TableFile(TableFile&&) noexcept;
  TableFile& operator=(TableFile&&) noexcept;
  ~TableFile();

  const std::vector<Field>& fields() const;
  std::optional<int> findField(std::string_view name) const;  // ASCII letters without regard to case
  int fieldIndex(std::string_view name) const;                // the same; throws naming a missing field

  std::size_t rowCount() const;        // current rows
  std::size_t storedRowCount() const;  // rows in the file, change-log versions included

  // Cursor over the current rows. A loaded file stands on its first row.
  void first();
  bool eof() const;
  void next();

  bool isNull(int field) const;
  // Null, Bool, Int, Double, Decimal (BCD, and unsigned 64-bit values beyond Int), Date, Time,
  // DateTime (all three date-time types; a time-zone offset is dropped), Text (strings and text
  // memos in code page 936), Bytes (byte strings and binary BLOBs).
  Value value(int field) const;
  // As text: NULL as "", booleans as "True"/"False", floats with 15 significant digits, dates
  // and times in the process-wide formats, strings and BLOBs as their bytes.
  std::string text(int field) const;
  // As a key: NULL numbers as 0, floats and BCD rounded half to even, strings that are decimal
  // integers; anything else throws.
  std::int64_t integer(int field) const;

 private:
  explicit TableFile(std::unique_ptr<detail::Packet> packet);
  void index();
  std::size_t streamRow() const;
  void checkField(int field) const;
  const Field& fieldAt(int field) const;

  std::unique_ptr<detail::Packet> packet_;
  std::vector<std::string> upperNames_;  // for lookups by name
  // Stream positions of the current rows in their order; empty with identity_ when every stored
  // row is current and in place.
  std::vector<std::uint32_t> current_;
  bool identity_ = false;
  std::size_t count_ = 0;
  // prev_[r] = 1-based stream position of the version that row r replaced, 0 for none; empty
  // when the change log has no modifications.
  std::vector<std::uint32_t> prev_;
  std::size_t pos_ = 0;
};

}  // namespace halvoris::tablefile
