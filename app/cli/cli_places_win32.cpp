#include "app/cli/cli_places.h"

namespace halvoris {

std::string_view safetyFolderShown() { return "%LOCALAPPDATA%\\Halvoris\\safety\\"; }

std::string_view placesHelp() {
  return "运行日志 / run log: %LOCALAPPDATA%\\Halvoris\\import.log\n"
         "数据库路径的设置 / the database path's setting:\n"
         "  注册表 / registry HKEY_CURRENT_USER\\SOFTWARE\\MORV\\<版本 / edition>, DBLocPath\n"
         "环境变量 / environment: ISC_USER, ISC_PASSWORD\n";
}

// The command prompt's double quotes: a file name cannot hold one.
std::string shellWord(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace halvoris
