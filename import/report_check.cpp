#include "import/report_check.h"

#include <new>

#include "common/ascii_case.h"
#include "common/text.h"
#include "import/import_run.h"
#include "import/report/report_archive.h"
#include "import/run_failure_detail.h"

namespace halvoris {

std::string reportCorpCode(Kind kind, tablefile::TableFile& entry1) {
  const int field = entry1.fieldIndex(sysInfoProbe(kind).codeColumn);
  return entry1.eof() ? std::string() : trimBlanks(entry1.text(field));
}

int reportSchemaGeneration(const tablefile::TableFile& projects) {
  for (const auto& f : projects.fields())
    if (asciiUpper(f.name) == "REGION_CODE") return 2;
  return 1;
}

void checkEnterprise(Kind kind, const std::string& reportCode, const std::string& dbCorpCode) {
  if (reportCode != dbCorpCode)
    throw ImportFailure(RunFailure::FullCorpCode, corpCodeDetail(kind, reportCode, dbCorpCode));
}

void checkSchemaGeneration(int reportGeneration, int dbSchemaGeneration) {
  if (dbSchemaGeneration < reportGeneration) throw ImportFailure(RunFailure::DatVersion, versionDetail());
}

namespace {

// As the run fails where a table file it reads for its checks cannot be used.
ImportFailure missingTableFile(const std::string& name, std::string_view what) {
  return ImportFailure(RunFailure::Unexpected, missingTableFileDetail(name, what),
                       name + ": no such table file in the report");
}

ImportFailure unreadableTableFile(const std::string& name, std::string_view what, const std::exception& e) {
  return ImportFailure(RunFailure::Unexpected, unreadableTableFileDetail(name, what, e), e.what());
}

// Entry 1's table file has a row per enterprise and the generation's is read for its fields: a
// larger one is left to the run, which reads it from the disk.
constexpr std::uint64_t kLargestCheckedFile = 256u << 20;

struct HeldFile {
  std::string name;  // as the unpacking names it
  std::optional<std::string> bytes;
  bool tooLarge = false;
};

// What the run's check would make of a table file that the unpacking wrote (or not).
tablefile::TableFile parsed(const HeldFile& file, std::string_view wanted, std::string_view what) {
  if (file.name.empty()) throw missingTableFile(std::string(wanted), what);
  try {
    return tablefile::TableFile::fromBuffer(*file.bytes);
  } catch (const std::exception& e) {
    throw unreadableTableFile(file.name, what, e);
  }
}

}  // namespace

ReportCheck checkReport(Kind kind, const std::string& reportPath, const std::string& dbCorpCode,
                        int dbSchemaGeneration) {
  ReportCheck check;
  const std::string entry1 = tableFileName(kind, 1);
  const std::string entry1Key = asciiUpper(entry1);
  const std::string generationKey = asciiUpper(kGenerationTableFile);
  HeldFile code, generation;
  try {
    try {
      // Every entry is read to its end, so that a damaged one is found here as the unpacking
      // would find it; a later name replaces an earlier one of another case, as on the disk.
      const ReportArchive archive(reportPath);
      std::vector<char> buffer(65536);
      for (std::size_t i = 0; i < archive.count(); ++i) {
        const std::optional<ArchiveEntry> entry = archive.entry(i);
        if (!entry) continue;
        check.entries.push_back({entry->bareName, entry->size});
        const std::string key = asciiUpper(entry->bareName);
        HeldFile* held = key == entry1Key ? &code : kind == Kind::Dev && key == generationKey ? &generation : nullptr;
        std::string bytes;
        const bool keep = held && entry->size <= kLargestCheckedFile;
        if (keep) bytes.reserve(static_cast<std::size_t>(entry->size));
        EntryStream stream = archive.open(*entry);
        while (const std::size_t n = stream.read(buffer.data(), buffer.size()))
          if (keep) bytes.append(buffer.data(), n);
        stream.close();
        if (held) *held = {entry->bareName, keep ? std::optional(std::move(bytes)) : std::nullopt, !keep};
      }
    } catch (const UnpackFailure& f) {
      const UnpackOutcome outcome{{}, f.error, f.detail};
      throw ImportFailure(RunFailure::Zip, unpackDetail(outcome, reportPath, {}),
                          std::string(unpackErrorText(f.error)) + ": " + f.detail);
    }

    if (code.tooLarge) return check;
    tablefile::TableFile codeFile = parsed(code, entry1, "第 1 项的表文件");
    try {
      check.corpCode = reportCorpCode(kind, codeFile);
    } catch (const tablefile::TableFileError& e) {
      throw unreadableTableFile(code.name, "第 1 项的表文件", e);
    }
    checkEnterprise(kind, *check.corpCode, dbCorpCode);

    if (kind == Kind::Dev && !generation.tooLarge)
      checkSchemaGeneration(reportSchemaGeneration(parsed(generation, kGenerationTableFile, "版本检查要读的表文件")),
                            dbSchemaGeneration);
  } catch (const ImportFailure& f) {
    check.failure = f;
  }
  return check;
}

void showRefusal(Dialogs& dialogs, const ImportFailure& failure) {
  Detail detail = failure.detail();
  detail.emplace_back("导入没有开始，数据库未被改动。");
  dialogs.showMessage(std::string(failurePrefix(failure.failure())) + std::string(kImportFailed), "信息",
                      MessageIcon::Information, detail);
}

}  // namespace halvoris
