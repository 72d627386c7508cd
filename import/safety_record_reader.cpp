#include <string>

#include "common/ascii_case.h"
#include "import/report/report_archive.h"
#include "import/safety_record.h"

namespace halvoris {

std::optional<SafetyRecord> readSafetyRecord(const std::string& path) {
  // Through the reader's checks, as the restore's unpacking will read the same file.
  try {
    const ReportArchive archive(path);
    for (std::size_t i = 0; i < archive.count(); ++i) {
      if (!equalsIgnoringAsciiCase(archive.records()[i].name, kSafetyRecordEntry)) continue;
      const std::optional<ArchiveEntry> entry = archive.entry(i);
      if (!entry || entry->size > (1u << 20)) return std::nullopt;
      EntryStream stream = archive.open(*entry);
      std::string text;
      text.reserve(static_cast<std::size_t>(entry->size));
      char buffer[8192];
      while (const std::size_t n = stream.read(buffer, sizeof buffer)) text.append(buffer, n);
      stream.close();
      return parseSafetyRecord(text);
    }
  } catch (const UnpackFailure&) {
    // No archive, or a damaged one: not a copy that could be restored.
  }
  return std::nullopt;
}

}  // namespace halvoris
