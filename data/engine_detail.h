#pragma once
// The lines of cause shown beside a failure's message: what the engine said, in words a user can
// act on, and its own text with its codes. The password never appears in any of them.

#include <exception>
#include <string>
#include <string_view>

#include "common/dialogs.h"
#include "data/client/database_error.h"

namespace halvoris {

// "数据库引擎: TEXT (SQLCODE -902, 错误码 335544344)", or "原因: TEXT" for an error that did not
// come from the engine.
std::string engineLine(const std::exception& e);
std::string engineLine(std::string_view message, long sqlCode, long engineCode);

// True when the engine refused because another connection holds the rows (no-wait lock conflict).
bool isLockConflict(const db::DatabaseError& e);

// Why an attach of `path` failed: the path as opened, the reason in plain words (no such file,
// not a database, an on-disk structure this engine cannot open, login refused, server
// unreachable, the file locked by another program), and the engine's line. `legacyAuth`: the
// attach was made with the legacy authentication, after the server refused the client's own.
Detail connectionDetail(const std::string& path, const std::exception& e, bool legacyAuth = false);

// The line that says an attach used the legacy authentication.
inline constexpr std::string_view kLegacyAuthLine =
    "认证方式: 服务器不接受 Srp 认证，已改用旧式认证 Legacy_Auth（Firebird 1.5、InterBase 的认证方式）。";

}  // namespace halvoris
