/*
 * Turns the failures of an import run into the lines shown beside its message. The builders take a
 * failure as the unpacking, the purge, the copy or a check left it, and return a Detail that
 * begins with what failed or was found and goes on to the cause or the remedy where there is one.
 * Messages from the engine and names from the archive pass through shownText, so that the lines
 * stay UTF-8.
 */
#include "import/run_failure_detail.h"

#include <filesystem>
#include <system_error>

#include "common/native_path.h"
#include "common/shown_path.h"
#include "common/text.h"
#include "common/utf8.h"
#include "data/engine_detail.h"

namespace halvoris {

namespace {

// There is no default case: a value outside the list reaches the empty string at the end. The
// BadName text speaks of bytes in brackets; unpackDetail adds none, so they can only come from
// outcome.detail.
const char* unpackReason(UnpackError error) {
  switch (error) {
    case UnpackError::None:
      return "";
    case UnpackError::CannotOpen:
      return "打不开数据文件（不存在或不能读取）。";
    case UnpackError::MultiVolume:
      return "数据文件是分卷压缩包中的一卷，只能导入单个文件的数据文件。";
    case UnpackError::NotZip:
      return "数据文件不是ZIP压缩包，或者不完整（被截短）。";
    case UnpackError::Damaged:
      return "数据文件的目录已损坏。";
    case UnpackError::SamePlace:
      return "数据文件的目录中有两个条目指向同一位置（已损坏）。";
    case UnpackError::DataOutside:
      return "数据文件不完整：条目的数据超出了文件（被截短）。";
    case UnpackError::Overlapping:
      return "数据文件中条目的数据互相重叠，或者伸进了目录：这样的压缩包解压出的文件会远大于它本身，"
             "可能是有意填满磁盘的文件，未解压任何条目。";
    case UnpackError::TooLarge:
      return "数据文件的条目解压后的大小超过了工作目录所在磁盘的可用空间（须留出余量），未解压任何条目；"
             "请腾出磁盘空间再导入。";
    case UnpackError::Encrypted:
      return "条目已加密，无法解压。";
    case UnpackError::UnsupportedMethod:
      return "条目使用了不支持的压缩方法。";
    case UnpackError::BadData:
      return "条目的数据已损坏（CRC校验失败、压缩数据无效或长度不符）。";
    case UnpackError::BadName:
      return "条目的文件名不是代码页936（GBK）的文字，也没有UTF-8标志，无法识别（括号里是出错的字节）。";
    case UnpackError::NameTooLong:
      return "条目的文件名太长，工作目录所在的文件系统容纳不了这样长的文件名（或路径）。";
    case UnpackError::ReadError:
      return "条目的数据读不出来。";
    case UnpackError::CannotWrite:
      return "解压出的文件不能写入工作目录（数据文件本身没有问题）；请检查该目录所在磁盘的空间和写入权限，再重新导入。";
    case UnpackError::Other:
      return "解压时发生意外错误。";
  }
  return "";
}

// Decides the label of outcome.detail in unpackDetail: for these errors it is shown as an entry,
// for the others as a note. An error added to the enumeration counts as a note until it is listed
// here.
bool concernsAnEntry(UnpackError e) {
  return e == UnpackError::Encrypted || e == UnpackError::UnsupportedMethod || e == UnpackError::BadData ||
         e == UnpackError::BadName || e == UnpackError::NameTooLong || e == UnpackError::ReadError ||
         e == UnpackError::CannotWrite;
}

}  // namespace

// The text is judged as a whole: one sequence that is not UTF-8 sends all of it through the
// conversion. The bytes D6 D0 are no valid UTF-8 and become 中; plain ASCII is valid and stays as
// it is.
std::string shownText(std::string_view text) { return isUtf8(text) ? std::string(text) : cp936ToUtf8(text); }

std::string systemErrorText(int error) {
  return std::generic_category().message(error) + "（errno " + std::to_string(error) + "）";
}

// 0 means that no error number was recorded; its system text would read like a success.
std::string systemErrorLine(int error) { return error == 0 ? "系统错误: 未知" : "系统错误: " + systemErrorText(error); }

Detail unpackDetail(const UnpackOutcome& outcome, const std::string& reportPath, const std::string& workFolder) {
  Detail d{"数据文件: " + shownPath(reportPath)};
  // An entry error with an empty detail matches neither branch and gets no line. A detail that
  // only repeats reportPath is left out too, as the first line already shows that path.
  if (concernsAnEntry(outcome.error) && !outcome.detail.empty())
    d.push_back("条目: " + shownText(outcome.detail));
  else if (!outcome.detail.empty() && outcome.detail != reportPath)
    d.push_back("说明: " + shownText(outcome.detail));
  d.push_back(std::string("原因: ") + unpackReason(outcome.error));
  if (outcome.error == UnpackError::CannotWrite) d.push_back(systemErrorLine(outcome.systemError));
  // These errors depend on where the files are unpacked (space, rights, length of names), so the
  // user needs to see the folder.
  if (outcome.error == UnpackError::CannotWrite || outcome.error == UnpackError::Other ||
      outcome.error == UnpackError::NameTooLong || outcome.error == UnpackError::TooLarge) {
    std::string line = "工作目录: " + shownPath(workFolder);
    std::error_code ec;
    const std::filesystem::path folder = pathFromNative(workFolder);
    // With ec the test does not throw; a folder that cannot be examined counts as no directory.
    if (!std::filesystem::is_directory(folder, ec)) line += "（不存在，也不能创建）";
    d.push_back(line);
  }
  return d;
}

// The first two lines are given for every failure; a lock conflict adds what the user can do about
// it.
Detail purgeDetail(const PurgeFailure& f) {
  Detail d{"删除表 " + f.table + " 的数据时出错。", engineLine(shownText(f.message), f.sqlCode, f.engineCode)};
  if (f.lockConflict)
    d.push_back("另一个连接（仍在运行或刚被中断的程序）正持有该表的数据行；请在那个程序结束后稍等片刻，再重新导入。");
  return d;
}

Detail copyDetail(int entry, std::string_view tableName, std::string_view keyField, const CopyReport& report) {
  // The bracket stays open until the first line is finished, so that the file's name can go
  // inside: "表: T（第 3 项，表文件 T.cds）" with a source, "表: T（第 3 项）" without.
  std::string where = "表: " + std::string(tableName) + "（第 " + std::to_string(entry) + " 项";
  if (!report.source.empty()) where += "，表文件 " + shownText(fileNameOfPath(report.source));
  Detail d{where + "）"};
  // Without a failure the place is all there is to tell.
  if (!report.failure) return d;
  const CopyFailure& f = *report.failure;
  if (f.row > 0) d.push_back("行: 表文件中现有数据的第 " + std::to_string(f.row) + " 行");
  // The test is for a key being present, so a key of 0 is still shown.
  if (f.key && !keyField.empty()) d.push_back("键值: " + std::string(keyField) + " = " + std::to_string(*f.key));
  if (!f.column.empty()) d.push_back("列: " + shownText(f.column));
  d.push_back(engineLine(shownText(f.message), f.sqlCode, f.engineCode));
  return d;
}

// Both codes are put in quotation marks, which makes a blank or an empty code visible. The table
// file named is that of entry 1.
Detail corpCodeDetail(Kind kind, const std::string& reportCode, const std::string& databaseCode) {
  const std::string table(tableFileName(kind, 1));
  return {"数据文件的企业代码: “" + shownText(reportCode) + "”（" + table + "）",
          "数据库的企业代码: “" + shownText(databaseCode) + "”",
          "两者须完全相同（区分大小写）：请选择本企业的数据文件，或本企业的数据库。"};
}

// The text is fixed: the caller must have found both facts before it asks for these lines.
Detail versionDetail() {
  return {"数据文件的 TB_PROJECT.cds 有 REGION_CODE 字段（第二代的数据文件），",
          "而数据库是第一代的（系统信息表的 DB_Version 为空）。"};
}

// The file's presence now, not the exception, picks the message: when the file is missing, e is
// dropped. A path that cannot be examined counts as missing, because exists returns false on an
// error.
Detail tableFileDetail(const std::string& path, std::string_view what, const std::exception& e) {
  std::error_code ec;
  const std::string name = shownPath(fileNameOfPath(path));
  if (!std::filesystem::exists(pathFromNative(path), ec)) return missingTableFileDetail(name, what);
  return unreadableTableFileDetail(name, what, e);
}

Detail missingTableFileDetail(const std::string& name, std::string_view what) {
  return {"数据文件中没有" + std::string(what) + " " + name + "。"};
}

Detail unreadableTableFileDetail(const std::string& name, std::string_view what, const std::exception& e) {
  return {std::string(what) + " " + name + " 读不出来。", "原因: " + shownText(e.what())};
}

}  // namespace halvoris
