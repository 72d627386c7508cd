#pragma once
// The record entry of a safety copy: what was copied, from which database and when, as lines of
// "key: value" text; and how a copy's record is read back from its archive.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvoris {

// The archive entry that makes a report data file a safety copy; no table file has this name.
inline constexpr std::string_view kSafetyRecordEntry = "HALVORIS-SAFETY-COPY.txt";

struct SafetyRecord {
  struct Count {
    std::string name;
    std::int64_t value = 0;
    friend bool operator==(const Count&, const Count&) = default;
  };
  std::string tool;  // "halvoris VERSION"
  std::string time;  // local time, "YYYY-MM-DD HH:MM:SS"
  int kind = 0;
  std::string database;  // the path as opened, in the platform's file-name encoding
  std::string corpCode;  // the database's enterprise code as stored (code page 936)
  int schemaGeneration = 0;
  std::vector<Count> tables;      // rows of each table copied, in catalogue order
  std::vector<Count> generators;  // each generator's value at the time of the copy
  friend bool operator==(const SafetyRecord&, const SafetyRecord&) = default;
};

std::string formatSafetyRecord(const SafetyRecord& record);
std::optional<SafetyRecord> parseSafetyRecord(std::string_view text);
// The record entry of the archive at `path`; nothing when the file is no archive or holds no
// valid record (a report of the editions).
std::optional<SafetyRecord> readSafetyRecord(const std::string& path);

}  // namespace halvoris
