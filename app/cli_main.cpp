// halvoris-cli: the tool's checks and import for scripts and for people without a display.
//   halvoris-cli test --kind K [--db PATH]
//   halvoris-cli import --kind K [--db PATH] --report FILE [--yes]
//   halvoris-cli dump FILE
// Messages are printed as "caption: text"; exit codes: 0 success, 1 refused or failed, 2 usage.

#include <iostream>
#include <string>
#include <vector>

#include "app/cli_commands.h"
#include "app/dump_command.h"
#include "common/process_locale.h"

namespace {

constexpr const char* kUsage =
    "usage: halvoris-cli test --kind K [--db PATH]\n"
    "       halvoris-cli import --kind K [--db PATH] --report FILE [--yes]\n"
    "       halvoris-cli dump FILE\n"
    "  K: 1 开发企业, 2 物业企业, 3 估价机构, 4 经济机构, 5 拆迁企业\n"
    "     (default: the installed edition)\n"
    "  PATH: the local database (default: the edition's DBLocPath setting)\n";

}  // namespace

int main(int argc, char** argv) {
  halvoris::setUpProcessLocale();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << kUsage;
    return halvoris::kExitUsage;
  }
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "dump") return halvoris::runDumpCommand(args, std::cout, std::cerr);
  if (command == "test" || command == "import") {
    halvoris::CliOptions options;
    std::string error;
    if (!halvoris::parseCliOptions(command, args, options, error)) {
      std::cerr << "halvoris-cli: " << error << "\n" << kUsage;
      return halvoris::kExitUsage;
    }
    return command == "test" ? halvoris::runTestCommand(options) : halvoris::runImportCommand(options);
  }
  if (command == "-h" || command == "--help" || command == "help") {
    std::cout << kUsage;
    return 0;
  }
  std::cerr << "halvoris-cli: unknown command '" << command << "'\n" << kUsage;
  return halvoris::kExitUsage;
}
