#include "app/cli/cli_places.h"

namespace halvoris {

std::string_view safetyFolderShown() { return "~/.local/state/halvoris/safety/"; }

std::string_view placesHelp() {
  return "运行日志 / run log: ~/.local/state/halvoris/import.log\n"
         "数据库路径的设置 / the database path's setting: ~/.config/MORV/registry.reg (HALVORIS_REGISTRY)\n"
         "环境变量 / environment: ISC_USER, ISC_PASSWORD, HALVORIS_REGISTRY, XDG_RUNTIME_DIR, FIREBIRD_LOCK\n"
         "详见 / see: man halvoris-cli\n";
}

// Nothing is special inside single quotes; a quote in the text closes them, stands escaped and
// opens them again.
std::string shellWord(std::string_view text) {
  std::string word = "'";
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

}  // namespace halvoris
