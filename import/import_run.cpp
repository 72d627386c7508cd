/*
 * Builds the import as one lambda of ordered steps and hands it to perform with the wording for
 * each outcome. The steps share CDS_Dat, which holds one loaded table file at a time, and step,
 * which names the work under way. The checks on the report come before saveAndPurge, so a report
 * they reject ends the run before the purge. The copy loop turns the first failed table into an
 * ImportFailure, and later entries are not tried.
 */
#include "import/import_run.h"

#include "common/folders.h"
#include "common/text.h"
#include "import/report_check.h"
#include "import/run_failure_detail.h"
#include "import/table_file_prefetch.h"

namespace halvoris {

RunResult ImportRun::RunImport(Kind kind, const std::string& reportPath, const std::string& DbCorpCode,
                               int DbSchemaVersion) {
  auto& CDS_Dat = components.CDS_Dat;
  // A table file that the run itself reads; where it cannot be used, the detail says which.
  auto load = [&](const std::string& path, std::string_view what) {
    // Drops the previous table first, so that two are not held at once and a failed load leaves no
    // older one to be read by mistake.
    CDS_Dat.reset();
    try {
      CDS_Dat = tablefile::TableFile::load(path);
    } catch (const std::exception& e) {
      throw ImportFailure(RunFailure::Unexpected, tableFileDetail(path, what, e), e.what());
    }
  };
  auto steps = [&] {
    step = "解压数据文件";
    unpack(reportPath);
    pausePoint("unpacked");

    const SysInfoProbe probe = sysInfoProbe(kind);
    const std::string entry1 = fileInFolder(work(), tableFileName(kind, 1));
    step =
        "读取第 1 项的表文件 " + std::string(tableFileName(kind, 1)) + " 中的企业代码 " + std::string(probe.codeColumn);
    load(entry1, "第 1 项的表文件");
    std::string reportCode;
    // The code is read after load has returned, so a table file error here needs its own
    // conversion to name the file.
    try {
      reportCode = reportCorpCode(kind, *CDS_Dat);
    } catch (const tablefile::TableFileError& e) {
      throw ImportFailure(RunFailure::Unexpected, tableFileDetail(entry1, "第 1 项的表文件", e), e.what());
    }
    checkEnterprise(kind, reportCode, DbCorpCode);

    if (kind == Kind::Dev) {
      step = "读取表文件 " + std::string(kGenerationTableFile) + " 的字段（版本检查）";
      load(fileInFolder(work(), std::string(kGenerationTableFile)), "版本检查要读的表文件");
      checkSchemaGeneration(reportSchemaGeneration(*CDS_Dat), DbSchemaVersion);
    }

    // What the purge deletes is saved first, in this transaction, so that the import can be undone.
    saveAndPurge(kind, DbSchemaVersion, DbCorpCode, true);

    const int entries = importedEntryCount(kind, DbSchemaVersion);
    // Each table file is loaded while the table before it is written.
    std::vector<std::string> files;
    // Entries count from 1, the vector from 0: with three entries, files[0] to files[2] hold
    // entries 1 to 3, in the order the loop copies them.
    for (int i = 1; i <= entries; ++i) files.push_back(fileInFolder(work(), tableFileName(kind, i)));
    TableFilePrefetch prefetch(std::move(files));
    components.files = &prefetch;
    // Declared after prefetch and so destroyed before it: the pointer is cleared while the
    // prefetch still exists, also when a copy throws.
    const struct Detach {
      CopyComponents& c;
      ~Detach() { c.files = nullptr; }
    } detach{components};
    for (int i = 1; i <= entries; ++i) {
      progress.copying(i, entries, tableName(kind, i));
      step = "复制第 " + std::to_string(i) + " 项 " + std::string(tableName(kind, i));
      pausePoint("table-" + std::to_string(i));
      CopyReport report =
          CopyTable(components, fileInFolder(work(), tableFileName(kind, i)), tableName(kind, i), keyField(kind, i));
      // Recorded before the failure check, so a table that fails part way is listed too, provided
      // its source is not empty.
      if (!report.source.empty())
        record().tables.push_back(
            {std::string(tableName(kind, i)), report.rowsRead, report.rowsInserted, std::move(report.road)});
      if (!report.copied())
        throw ImportFailure(RunFailure::Insert, copyDetail(i, tableName(kind, i), keyField(kind, i), report),
                            std::string(tableName(kind, i)) + ": " + report.failure->message);
      progress.setPosition(progress.position() + 1);
    }
  };
  static constexpr Wording kWording{kImportSucceeded,
                                    kImportFailed,
                                    "已回滚：数据库中的数据已恢复到导入前的状态。",
                                    "回滚失败，数据库可能未恢复到导入前的状态: ",
                                    "",
                                    kImportCancelled,
                                    "导入前",
                                    "导入"};
  // Both lambdas capture by reference, so perform must be done with them when it returns.
  return perform(kind, reportPath, kWording, steps, [&] { return safetyCopyDetail(*result().safetyCopy); });
}

}  // namespace halvoris
