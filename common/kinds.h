#pragma once
// Enterprise kinds, their per-kind constants and the table catalogue, all read from one record per
// kind (kinds.cpp).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvoris {

// An enterprise kind, numbered from 1. There is no kind 0: "none chosen" is an empty
// std::optional<Kind>, so a lookup cannot be made without a kind by accident.
class Kind {
 public:
  static std::optional<Kind> fromNumber(int number);
  static constexpr int kCount = 5;  // the number of records in kinds.cpp
  constexpr int number() const { return n_; }
  friend bool operator==(Kind, Kind) = default;

  static const Kind Dev, Prop, Appr, Brok, Demol;

 private:
  explicit constexpr Kind(int n) : n_(n) {}
  int n_;
};

inline constexpr Kind Kind::Dev{1}, Kind::Prop{2}, Kind::Appr{3}, Kind::Brok{4}, Kind::Demol{5};

// All kinds in order.
std::span<const Kind> allKinds();

// Per-kind constants, indexed by kind.
std::string_view kindCaption(Kind kind);       // the radio item's text
std::string_view SystemKeys(Kind kind);        // the edition's registry key
std::string_view KindLetters(Kind kind);       // upper-case letter of report names and codes
std::string_view SystemMutexNames(Kind kind);  // the running edition's named mutex
// The upper-case letters a report's file name may begin with, KindLetters(kind) first.
std::string_view reportLetters(Kind kind);

// The catalogue arrays of a kind, as stored (DevTables/DevKeyFields and so on). The key-field
// array is shorter than the table array; an empty entry means no key field.
std::span<const std::string_view> catalogueTables(Kind kind);
std::span<const std::string_view> catalogueKeyFields(Kind kind);

// Entries are numbered from 1.
int tableCount(Kind kind);
std::string_view tableName(Kind kind, int entry);
// The key field of an entry, empty for none and for entries beyond the key-field array.
std::string_view keyField(Kind kind, int entry);
// The table file of an entry inside a report: some kinds drop the name's first characters.
std::string tableFileName(Kind kind, int entry);

// Purge and import lists, by the database's schema version. A purge call deletes entries `first`
// down to `last`.
struct PurgeCall {
  int first;
  int last;
};
std::vector<PurgeCall> purgeCalls(Kind kind, int schemaVersion);
int importedEntryCount(Kind kind, int schemaVersion);

// "GEN_" + the table name without its prefix ("TB_" when the name holds an underscore, else
// its first two characters), trimmed and upper-cased.
std::string generatorName(std::string_view tableName);

// The system-information probe of a kind (statement text ends with one blank).
struct SysInfoProbe {
  std::string_view statement;
  std::string_view codeColumn;
  std::string_view versionColumn;  // empty for a kind whose schema has one generation
};
SysInfoProbe sysInfoProbe(Kind kind);

}  // namespace halvoris
