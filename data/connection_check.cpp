/*
 * Takes the path from the edit field to an accepted or refused database. ConnectDatabase tidies
 * the path, reopens the connection on it, then reads the system-information row through the shared
 * test query to judge whether the database belongs to the chosen kind. Failures in opening and in
 * identification are caught separately, so each gets its own message and detail. The length check
 * stands apart and is not called from here.
 */
#include "data/connection_check.h"

#include "common/native_path.h"
#include "common/settings.h"
#include "common/shown_path.h"
#include "common/text.h"
#include "data/engine_detail.h"

namespace halvoris {

int DbSchemaVersion = 1;

std::string messages::notThisKindsDatabase(Kind kind) {
  return "选择的数据库不是Halvoris(" + std::string(kindCaption(kind)) + "版)的数据库。";
}

bool ConnectionCheck::CheckDbPathLength() {
  // Exactly 500 bytes passes: 250 Chinese characters at two bytes each fit, one more letter does
  // not. Quotes still in the field count too.
  if (const std::size_t length = cp936Length(trimBlanks(DBFilename_.text())); length > 500) {
    dialogs_.showMessage(
        messages::kPathTooLong, messages::kInfo, MessageIcon::Warning,
        {"路径长度: " + std::to_string(length) + " 字节（按GBK编码计算，汉字占2字节），上限为500字节。"});
    DBFilename_.setFocus();
    return false;
  }
  return true;
}

std::string ConnectionCheck::StripQuotes(std::string_view text) {
  std::string s = trimBlanks(text);
  // Trimming comes first, so blanks just inside the quotes survive, and quotes in the middle of
  // the text go as well.
  std::erase(s, '"');
  return s;
}

void ConnectionCheck::NormalizeDbPath(Kind kind) {
  DBFilename_.setText(StripQuotes(DBFilename_.text()));
  const std::string path = DBFilename_.text();
  // Any colon counts, so both a drive path and a "server:path" stay as typed.
  if (path.find(':') != std::string::npos) return;
  // An absolute POSIX path is complete as it stands, like a drive path on Windows.
  if (rootedWithoutColon(path)) return;
  // Joined as is, with no separator put between the two parts.
  DBFilename_.setText(ReadSystemSetting("AppPath", SystemKeys(kind)) + path);
}

DbCheck ConnectionCheck::ConnectDatabase(Kind kind, int mode) {
  DbChecked = false;
  NormalizeDbPath(kind);  // outside the guarded stages: its errors go to the caller
  try {
    dm_.CloseDatabase();
    dm_.open(DBFilename_.text());
  } catch (const std::exception& e) {
    dialogs_.showMessage(mode == kModeTest ? messages::kCannotConnectTest : messages::kCannotConnectImport,
                         messages::kInfo, MessageIcon::Warning,
                         connectionDetail(DBFilename_.text(), e, dm_.IBDatabase.usedLegacyAuth()));
    return {};
  }
  const SysInfoProbe probe = sysInfoProbe(kind);
  // Must follow the column being read, because the catch below quotes it.
  std::string_view column = probe.codeColumn;  // what the detail names when a read fails
  try {
    IBQTest_.close();
    IBQTest_.prepare(probe.statement);
    IBQTest_.execute();
    DbCheck found;
    found.corpCode = IBQTest_.text(probe.codeColumn);
    // The letter may stand anywhere in the code and in either case. A query without a row gives an
    // empty code and is refused here too.
    if (asciiUpper(found.corpCode).find(KindLetters(kind)) == std::string::npos) {
      // The code is bytes of code page 936; the detail is UTF-8.
      identityFailed(kind, {"数据库路径: " + shownPath(DBFilename_.text()),
                            "原因: 数据库的企业代码“" + cp936ToUtf8(found.corpCode) + "”中没有" +
                                std::string(kindCaption(kind)) + "的字母 " + std::string(KindLetters(kind)) + "。"});
      return {};
    }
    // Reset before the version column is read: a check that fails there leaves 1.
    DbSchemaVersion = found.schemaGeneration;
    column = probe.versionColumn;
    // A NULL version reads as empty text and leaves generation 1; a missing column throws into the
    // catch below.
    if (!probe.versionColumn.empty() && !IBQTest_.text(probe.versionColumn).empty()) found.schemaGeneration = 2;
    found.checked = true;
    DbSchemaVersion = found.schemaGeneration;
    DbCorpCode = found.corpCode;
    if (mode == kModeTest) dialogs_.showMessage(messages::kConnected, messages::kInfo, MessageIcon::Warning);
    DbChecked = found.checked;
    return found;
  } catch (const std::exception& e) {
    identityFailed(kind, {"数据库路径: " + shownPath(DBFilename_.text()),
                          "原因: 不能从该数据库读出系统信息（" + trimBlanks(probe.statement) + " 的 " +
                              std::string(column) + " 列），它可能属于其他版本的系统。",
                          engineLine(e)});
    return {};
  }
}

void ConnectionCheck::identityFailed(Kind kind, Detail detail) {
  // Goes in second place, after the path line, so callers must pass at least one line.
  if (dm_.IBDatabase.usedLegacyAuth()) detail.insert(detail.begin() + 1, std::string(kLegacyAuthLine));
  dialogs_.showMessage(messages::notThisKindsDatabase(kind), messages::kInfo, MessageIcon::Warning, detail);
}

}  // namespace halvoris
