#pragma once
// Unpacking a report data file (a ZIP archive of table files) into the work folder.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace halvoris {

// Why an unpacking failed. Callers test the code; the texts are for diagnostics.
enum class UnpackError {
  None,
  CannotOpen,         // the report file cannot be opened or read
  MultiVolume,        // a volume of a multi-volume (split) archive
  NotZip,             // no end-of-central-directory record: not a ZIP file, or cut short
  Damaged,            // the central directory is damaged
  SamePlace,          // two entries at the same place
  DataOutside,        // an entry's data or local header lies outside its place (data cut short)
  Overlapping,        // entries' data overlap each other or the central directory
  TooLarge,           // the entries' stated sizes add up to more than the work folder's free space
  Encrypted,          // an entry is encrypted (no password is ever given)
  UnsupportedMethod,  // an entry uses a compression method that cannot be read
  BadData,            // an entry fails its CRC-32, its compressed data are invalid, or its length is wrong
  BadName,            // an entry's name cannot be decoded
  NameTooLong,        // an entry's name is longer than the file system takes
  ReadError,          // reading an entry's data failed (premature end, I/O error)
  CannotWrite,        // an entry's file cannot be created or written in the work folder
  Other,              // anything unexpected (out of memory, an error let out by the callback)
};

// A stable English text for each code.
const char* unpackErrorText(UnpackError error);

struct UnpackOutcome {
  std::string folder;  // the work folder with a trailing separator; empty on failure
  UnpackError error = UnpackError::None;
  std::string detail;   // the entry concerned and/or the library's text, when known
  int systemError = 0;  // CannotWrite: the system's error (errno) of the failed creation or write, when known

  bool ok() const { return error == UnpackError::None; }
};

// What an unpacking may fill. By default the free space of the work folder's file system; a
// test gives a smaller figure.
struct UnpackLimits {
  std::optional<std::uint64_t> freeSpace;
};

// Clears (or creates) the work folder, workFolderFor(appDir), and writes every entry of the
// archive at `reportPath` into it under its bare name. `appDir` ends in the platform's separator.
// Any entry that cannot be extracted intact makes the whole unpacking fail. An archive whose
// entries overlap, or whose stated sizes do not fit into the free space (less a margin), is
// refused before anything is written. `letMessagesThrough` is called between blocks of at most
// 16000 bytes, so that a window can repaint.
UnpackOutcome UnpackReport(const std::string& appDir, const std::string& reportPath,
                           const std::function<void()>& letMessagesThrough = {}, const UnpackLimits& limits = {});

// The same, giving only the work folder (with a trailing separator), or "" when anything failed.
std::string UnpackReportFile(const std::string& appDir, const std::string& reportPath,
                             const std::function<void()>& letMessagesThrough = {});

}  // namespace halvoris
