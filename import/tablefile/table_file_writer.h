#pragma once
// Writes binary client-dataset table files: the safety copy of the rows an import replaces, and
// the table files that tests and the demo build. Every field type the reader knows, NULLs, BLOBs,
// code-page-936 text; for tests also unassigned fields, change logs and raw bytes where a test
// needs a damaged value.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/value.h"
#include "import/tablefile/table_file.h"

namespace halvoris::tablefile {

struct CdsField {
  CdsField() = default;
  CdsField(std::string name, FieldType type, int size = 0, int scale = 0, std::string subtype = {},
           std::uint16_t attributes = 0, std::string fullName = {}, std::uint32_t typeWord = 0)
      : name(std::move(name)),
        type(type),
        size(size),
        scale(scale),
        subtype(std::move(subtype)),
        attributes(attributes),
        fullName(std::move(fullName)),
        typeWord(typeWord) {}

  std::string name;  // bytes as stored
  FieldType type = FieldType::String;
  // Characters for strings (the WIDTH attribute), bytes for fixed byte strings, precision for
  // BCD, WIDTH for VarBytes and BLOBs (0: none). Ignored for numbers and dates.
  int size = 0;
  int scale = 0;        // decimals of BCD
  std::string subtype;  // SUBTYPE attribute; BLOBs get "Binary", memos "Text", wide memos "WideText" when empty
  std::uint16_t attributes = 0;
  std::string fullName;        // written as a FIELDNAME attribute when not empty
  std::uint32_t typeWord = 0;  // when not 0, written instead of the type word that `type` gives
};

// One value of a row as the writer stores it.
class Cell {
 public:
  enum class Kind { Value, Null, NotChanged, Raw };

  Cell(Value v) : kind_(v.isNull() ? Kind::Null : Kind::Value), value_(std::move(v)) {}
  Cell(bool v) : Cell(Value(v)) {}
  Cell(int v) : Cell(Value(v)) {}
  Cell(std::int64_t v) : Cell(Value(v)) {}
  Cell(double v) : Cell(Value(v)) {}
  Cell(const char* text) : Cell(Value::text(text)) {}

  static Cell null() { return Cell(Value()); }
  // Blank flag "not changed": a field never assigned, or repeated from the previous version.
  static Cell notChanged() { return Cell(Kind::NotChanged, {}); }
  // These bytes exactly, length prefix included, as the stored value.
  static Cell raw(std::string bytes) { return Cell(Kind::Raw, std::move(bytes)); }

  Kind kind() const { return kind_; }
  const Value& value() const { return value_; }
  const std::string& rawBytes() const { return raw_; }

 private:
  Cell(Kind k, std::string raw) : kind_(k), raw_(std::move(raw)) {}
  Kind kind_;
  Value value_;
  std::string raw_;
};

using ChangeLogEntry = std::array<std::uint32_t, 3>;  // record, previous record, action (4 insert, 8 modify, 2 delete)

class TableFileWriter {
 public:
  static constexpr std::size_t kRowCountOffset = 14;

  explicit TableFileWriter(std::vector<CdsField> fields);

  TableFileWriter& addRow(std::vector<Cell> cells, std::uint8_t status = 0);
  TableFileWriter& changeLog(std::vector<ChangeLogEntry> entries);
  TableFileWriter& lcid(std::int32_t lcid);
  // Any dataset attribute: its type word and the value bytes that follow the type word.
  TableFileWriter& datasetAttribute(std::string name, std::uint32_t typeWord, std::string value);
  // Leaves the header's "metadata ends at" offset unset, as writers do for metadata over 64 KB.
  TableFileWriter& withoutDataOffset();

  std::string bytes() const;
  void save(const std::string& path) const;

  // For files too large to build in memory: the header and metadata for `rowCount` rows, then
  // the rows one by one. The row count sits at kRowCountOffset, to be set when it is known.
  std::string head(std::uint32_t rowCount) const;
  std::string encodeRow(const std::vector<Cell>& cells, std::uint8_t status = 0) const;

 private:
  std::vector<CdsField> fields_;
  std::vector<std::uint32_t> typeWords_;
  std::vector<std::string> rows_;
  std::vector<std::string> datasetAttributes_;
  bool dataOffset_ = true;
};

}  // namespace halvoris::tablefile
