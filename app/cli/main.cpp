// halvoris-cli: the tool's checks and import for scripts and for people without a display.
//   halvoris-cli test --kind K [--db PATH]
//   halvoris-cli import --kind K [--db PATH] --report FILE [--yes | --dry-run]
//   halvoris-cli restore --kind K [--db PATH] --from FILE [--yes]
//   halvoris-cli dump FILE
//   halvoris-cli --help | --version
// Messages are printed as "caption: text"; exit codes: 0 success, 1 refused or failed, 2 usage,
// 128 + the signal's number after a run cancelled by a signal.

#include <iostream>
#include <string>
#include <vector>

#include "app/cli/console.h"
#include "app/cli/dump_command.h"
#include "app/cli/import_command.h"
#include "app/cli/options.h"
#include "app/cli/restore_command.h"
#include "app/cli/test_command.h"
#include "common/process_locale.h"

namespace {

constexpr const char* kUsage =
    "usage: halvoris-cli test --kind K [--db PATH]\n"
    "       halvoris-cli import --kind K [--db PATH] --report FILE [--yes | --dry-run]\n"
    "       halvoris-cli restore --kind K [--db PATH] --from FILE [--yes]\n"
    "       halvoris-cli dump FILE\n"
    "  K: 1 开发企业, 2 物业企业, 3 估价机构, 4 经济机构, 5 拆迁企业\n"
    "     (default: the installed edition)\n"
    "  PATH: the local database (default: the edition's DBLocPath setting)\n";

// --help: the whole usage, each line in Chinese, then in English.
constexpr const char* kHelp =
    "用法 / usage:\n"
    "  halvoris-cli test   --kind K [--db PATH]\n"
    "  halvoris-cli import --kind K [--db PATH] --report FILE [--yes | --dry-run]\n"
    "  halvoris-cli restore --kind K [--db PATH] --from FILE [--yes]\n"
    "  halvoris-cli dump   FILE\n"
    "  halvoris-cli --help | --version\n"
    "\n"
    "命令 / commands:\n"
    "  test    检查数据库是否属于所选企业类型\n"
    "          check that the database belongs to the enterprise kind\n"
    "  import  把上报数据文件导入数据库；导入前会删除数据库中已有的数据（删除前先保存一份安全副本）\n"
    "          load a report data file into the database; the kind's data there are deleted first (after a\n"
    "          safety copy of them is saved)\n"
    "  restore 把数据库恢复为安全副本中的数据\n"
    "          put the database back as a safety copy holds it\n"
    "  dump    把表文件（或上报数据文件中的每个表文件）显示为 JSON 行\n"
    "          print a table file (or every table file of a report) as JSON lines\n"
    "\n"
    "选项 / options:\n"
    "  --kind K       企业类型：1 开发企业, 2 物业企业, 3 估价机构, 4 经济机构, 5 拆迁企业；默认为已安装的版本\n"
    "                 the enterprise kind, 1 to 5 in that order; default: the installed edition\n"
    "  --db PATH      本地数据库路径；默认为该版本的 DBLocPath 设置；host:path 连接到服务器\n"
    "                 the local database; default: the edition's DBLocPath setting; host:path goes to a server\n"
    "  --report FILE  上报数据文件（*.dat）\n"
    "                 the report data file (*.dat)\n"
    "  --from FILE    安全副本（默认保存在 ~/.local/state/halvoris/safety/）\n"
    "                 the safety copy (kept in ~/.local/state/halvoris/safety/)\n"
    "  --yes          不询问，直接导入或恢复（没有终端时，不加此选项则回答“否”）\n"
    "                 import or restore without asking (without a terminal the answer is No unless it is given)\n"
    "  --dry-run      只显示导入将删除和写入的数据，不改动数据库\n"
    "                 show what the import would delete and write, change nothing\n"
    "  -h, --help     显示本说明 / show this help\n"
    "  --version      显示版本 / show the version\n"
    "\n"
    "每条消息以“标题: 内容”的形式打印到标准输出。\n"
    "Every message is printed on standard output as \"caption: text\".\n"
    "退出码 / exit codes: 0 成功 / success, 1 拒绝或失败 / refused or failed, 2 用法错误 / usage error,\n"
    "  128+N 被信号 N 取消 / cancelled by signal N (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP)\n"
    "设置 / settings: ISC_USER, ISC_PASSWORD, HALVORIS_REGISTRY, XDG_RUNTIME_DIR, FIREBIRD_LOCK (man halvoris-cli)\n";

}  // namespace

namespace {
int run(int argc, char** argv);
}

// Nothing may end the program by an exception: what went wrong is said, and the command failed.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cout << "错误: 意外错误: " << e.what() << std::endl;
  } catch (...) {
    std::cout << "错误: 意外错误" << std::endl;
  }
  return halvoris::kExitFailed;
}

namespace {
int run(int argc, char** argv) {
  halvoris::setUpProcessLocale();
  halvoris::setUpConsole();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << kUsage;
    return halvoris::kExitUsage;
  }
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "dump") return halvoris::runDumpCommand(args, std::cout, std::cerr);
  if (command == "test" || command == "import" || command == "restore") {
    halvoris::CliOptions options;
    std::string error;
    if (!halvoris::parseCliOptions(command, args, options, error)) {
      std::cerr << "halvoris-cli: " << error << "\n" << kUsage;
      return halvoris::kExitUsage;
    }
    if (command == "restore") return halvoris::runRestoreCommand(options);
    return command == "test" ? halvoris::runTestCommand(options) : halvoris::runImportCommand(options);
  }
  if (command == "-h" || command == "--help" || command == "help") {
    std::cout << kHelp;
    return 0;
  }
  if (command == "--version") {
    std::cout << "halvoris-cli " HALVORIS_VERSION "\n";
    return 0;
  }
  std::cerr << "halvoris-cli: unknown command '" << command << "'\n" << kUsage;
  return halvoris::kExitUsage;
}
}  // namespace
