#include "data/connection_check.h"

#include "common/settings.h"
#include "common/text.h"

namespace halvoris {

int DbSchemaVersion = 1;

std::string messages::notThisKindsDatabase(Kind kind) {
  return "选择的数据库不是Halvoris(" + std::string(KindCaptions(kind)) + "版)的数据库。";
}

bool ConnectionCheck::CheckDbPathLength() {
  if (cp936Length(trimBlanks(DBFilename_.text())) > 500) {
    dialogs_.showMessage(messages::kPathTooLong, messages::kInfo, MessageIcon::Warning);
    DBFilename_.setFocus();
    return false;
  }
  return true;
}

std::string ConnectionCheck::StripQuotes(std::string_view text) {
  std::string s = trimBlanks(text);
  std::erase(s, '"');
  return s;
}

void ConnectionCheck::NormalizeDbPath(Kind kind) {
  DBFilename_.setText(StripQuotes(DBFilename_.text()));
  const std::string path = DBFilename_.text();
  if (path.find(':') != std::string::npos) return;
#ifndef _WIN32
  // An absolute POSIX path is complete as it stands, like a drive path on Windows.
  if (!path.empty() && path[0] == '/') return;
#endif
  DBFilename_.setText(ReadSystemSetting("AppPath", SystemKeys(kind)) + path);
}

bool ConnectionCheck::ConnectDatabase(Kind kind, int mode) {
  DbChecked = false;
  NormalizeDbPath(kind);  // outside the guarded stages: its errors go to the caller
  try {
    dm_.CloseDatabase();
    dm_.open(DBFilename_.text());
  } catch (const std::exception&) {
    dialogs_.showMessage(mode == kModeTest ? messages::kCannotConnectTest : messages::kCannotConnectImport,
                         messages::kInfo, MessageIcon::Warning);
    return false;
  }
  try {
    const SysInfoProbe probe = sysInfoProbe(kind);
    IBQTest_.close();
    IBQTest_.prepare(probe.statement);
    IBQTest_.execute();
    const std::string code = IBQTest_.text(probe.codeColumn);
    if (asciiUpper(code).find(KindLetters(kind)) == std::string::npos) throw std::runtime_error("no kind letter");
    DbSchemaVersion = 1;
    if (!probe.versionColumn.empty() && !IBQTest_.text(probe.versionColumn).empty()) DbSchemaVersion = 2;
    DbCorpCode = code;
    if (mode == kModeTest) dialogs_.showMessage(messages::kConnected, messages::kInfo, MessageIcon::Warning);
    DbChecked = true;
    return true;
  } catch (const std::exception&) {
    dialogs_.showMessage(messages::notThisKindsDatabase(kind), messages::kInfo, MessageIcon::Warning);
    return false;
  }
}

}  // namespace halvoris
