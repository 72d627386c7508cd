#pragma once
// The connection check of the main window: tidies the database path, connects, and accepts the
// database only when its enterprise code carries the chosen kind's letter.

#include <string>
#include <string_view>

#include "common/dialogs.h"
#include "common/kinds.h"
#include "data/unit_data.h"

namespace halvoris {

// The database path edit as the check sees it.
class DbPathField {
 public:
  virtual ~DbPathField() = default;
  virtual std::string text() const = 0;
  virtual void setText(const std::string& text) = 0;
  virtual void setFocus() = 0;
};

// The schema generation of the connected kind-1 database (1 or 2; always 1 for other kinds),
// as the latest check found it.
extern int DbSchemaVersion;

// What a connection check found. Where it failed, `checked` is false and the rest says nothing.
struct DbCheck {
  bool checked = false;
  std::string corpCode;      // the code column of the system-information row, exactly as read
  int schemaGeneration = 1;  // 2 for a kind-1 database whose DB_Version holds text
  explicit operator bool() const { return checked; }
};

inline constexpr int kModeTest = 1;    // the test button
inline constexpr int kModeImport = 2;  // before an import

class ConnectionCheck {
 public:
  ConnectionCheck(TDMData& dm, db::Statement& IBQTest, DbPathField& DBFilename, Dialogs& dialogs)
      : dm_(dm), IBQTest_(IBQTest), DBFilename_(DBFilename), dialogs_(dialogs) {}

  // False, after its message, when the trimmed path is longer than 500 bytes in code page 936.
  bool CheckDbPathLength();
  static std::string StripQuotes(std::string_view text);
  // Rewrites the path edit: quotes removed; without a colon (or, off Windows, a leading '/')
  // the edition's "AppPath" goes in front. May throw RegistryError.
  void NormalizeDbPath(Kind kind);
  // mode 1 or 2; checked exactly when it set DbChecked. Shows its own messages. DbChecked,
  // DbCorpCode and DbSchemaVersion are filled from what it hands back.
  DbCheck ConnectDatabase(Kind kind, int mode);

  bool DbChecked = false;
  std::string DbCorpCode;

 private:
  void identityFailed(Kind kind, Detail detail);
  TDMData& dm_;
  db::Statement& IBQTest_;
  DbPathField& DBFilename_;
  Dialogs& dialogs_;
};

namespace messages {
inline constexpr std::string_view kInfo = "信息";
inline constexpr std::string_view kPathTooLong = "本地数据库路径长度不能超500个字符！";
inline constexpr std::string_view kConnected = "成功连接到数据库。";
inline constexpr std::string_view kCannotConnectTest = "无法连接到数据库。";
inline constexpr std::string_view kCannotConnectImport = "无法连接到数据库，不能导入数据。";
std::string notThisKindsDatabase(Kind kind);
}  // namespace messages

}  // namespace halvoris
