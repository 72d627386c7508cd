#include "app/cli/command_table.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <string>

#include "app/cli/cli_places.h"
#include "app/cli/dump_command.h"
#include "app/cli/import_command.h"
#include "app/cli/restore_command.h"
#include "app/cli/test_command.h"
#include "common/kinds.h"

namespace halvoris {

namespace {

constexpr std::string_view kProgram = "halvoris-cli";
// The texts that list the kinds, made once from the kinds' records.
struct KindTexts {
  std::string usageLine;  // "  K: 1 开发企业, 2 物业企业, ...\n"
  std::string helpZh, helpEn;
  std::string ruleZh, ruleEn;  // "1 到 5", "1 to 5"
  std::string completion;      // offers every kind's number
};

const KindTexts& kindTexts() {
  static const KindTexts texts = [] {
    std::string list, numbers;
    for (Kind k : allKinds()) {
      const std::string n = std::to_string(k.number());
      list += (list.empty() ? "" : ", ") + n + " " + std::string(kindCaption(k));
      numbers += (numbers.empty() ? "" : " ") + n;
    }
    const std::string first = std::to_string(allKinds().front().number());
    const std::string last = std::to_string(allKinds().back().number());
    KindTexts t;
    t.usageLine = "  K: " + list + "\n";
    t.helpZh = "企业类型：" + list + "；默认为已安装的版本";
    t.helpEn = "the enterprise kind, " + first + " to " + last + " in that order; default: the installed edition";
    t.ruleZh = first + " 到 " + last;
    t.ruleEn = first + " to " + last;
    t.completion = "COMPREPLY=($(compgen -W '" + numbers + "' -- \"$cur\"))";
    return t;
  }();
  return texts;
}

const CliOption kHelpOption{"-h, --help", "", {"显示本说明", "show this help"}, nullptr, {}, {}};
const CliOption kVersionOption{"-V, --version", "", {"显示版本", "show the version"}, nullptr, {}, {}};

const std::array<CliOption, 6> kOptions{{
    {"--kind",
     "K",
     {kindTexts().helpZh, kindTexts().helpEn},
     [](CliOptions& o, const std::string& v) {
       static_assert(Kind::kCount <= 9, "a kind's number is one digit");
       if (v.size() == 1) o.kind = Kind::fromNumber(v[0] - '0');
       return v.size() == 1 && o.kind.has_value();
     },
     {kindTexts().ruleZh, kindTexts().ruleEn},
     kindTexts().completion},
    {"--db",
     "PATH",
     {"本地数据库路径；默认为该版本的 DBLocPath 设置；host:path 连接到服务器",
      "the local database; default: the edition's DBLocPath setting; host:path goes to a server"},
     [](CliOptions& o, const std::string& v) {
       o.db = v;
       return true;
     },
     {},
     "_filedir '@(gdb|GDB|fdb|FDB|ib|IB)'"},
    {"--report",
     "FILE",
     {"上报数据文件（*.dat）", "the report data file (*.dat)"},
     [](CliOptions& o, const std::string& v) {
       o.report = v;
       return true;
     },
     {},
     "_filedir '@(dat|DAT)'"},
    {"--from",
     "FILE",
     {"安全副本（保存在 {safety}）", "the safety copy (kept in {safety})"},
     [](CliOptions& o, const std::string& v) {
       o.from = v;
       return true;
     },
     {},
     "_filedir '@(dat|DAT)'"},
    {"--yes",
     "",
     {"不询问，直接导入或恢复（没有终端时，不加此选项则回答“否”）",
      "import or restore without asking (without a terminal the answer is No unless it is given)"},
     [](CliOptions& o, const std::string&) {
       o.yes = true;
       return true;
     },
     {},
     {}},
    {"--dry-run",
     "",
     {"只显示导入将删除和写入的数据，不改动数据库", "show what the import would delete and write, change nothing"},
     [](CliOptions& o, const std::string&) {
       o.dryRun = true;
       return true;
     },
     {},
     {}},
}};

const std::array<CliCommand, 4> kCommands{{
    {"test",
     {"检查数据库是否属于所选企业类型", "check that the database belongs to the enterprise kind"},
     "--kind K [--db PATH]",
     {"--kind", "--db"},
     {},
     {},
     {},
     {},
     [](const CliCall& c) { return runTestCommand(c.options); }},
    {"import",
     {"把上报数据文件导入数据库；导入前会删除数据库中已有的数据（删除前先保存一份安全副本）",
      "load a report data file into the database; the kind's data there are deleted first\n"
      "(after a safety copy of them is saved)"},
     "--kind K [--db PATH] --report FILE [--yes | --dry-run]",
     {"--kind", "--db", "--report", "--yes", "--dry-run"},
     {"--report"},
     {},
     {},
     {},
     [](const CliCall& c) { return runImportCommand(c.options); }},
    {"restore",
     {"把数据库恢复为安全副本中的数据", "put the database back as a safety copy holds it"},
     "--kind K [--db PATH] --from FILE [--yes]",
     {"--kind", "--db", "--from", "--yes"},
     {"--from"},
     {},
     {},
     {},
     [](const CliCall& c) { return runRestoreCommand(c.options); }},
    {"dump",
     {"把表文件（或上报数据文件中的每个表文件）显示为 JSON 行",
      "print a table file (or every table file of a report) as JSON lines"},
     "FILE",
     {},
     {},
     "FILE",
     {"表文件（*.cds）或上报数据文件（*.dat）", "a table file (*.cds) or a report data file (*.dat)"},
     "_filedir '@(cds|CDS|dat|DAT)'",
     [](const CliCall& c) { return runDumpCommand(c.operands, std::cout, std::cerr); }},
}};

const CliOption* findOption(std::string_view name) {
  for (const CliOption& o : kOptions)
    if (o.name == name) return &o;
  return nullptr;
}

bool takes(const CliCommand& command, std::string_view option) {
  return std::find(command.options.begin(), command.options.end(), option) != command.options.end();
}

std::string replacedSafety(std::string_view text) {
  std::string s(text);
  constexpr std::string_view kMark = "{safety}";
  if (const std::size_t at = s.find(kMark); at != std::string::npos) s.replace(at, kMark.size(), safetyFolderShown());
  return s;
}

// "  --kind K       中文\n                 English\n", or on one line "中文 / English" when both are short.
void addOptionLines(std::string& s, std::string_view label, Bilingual help) {
  constexpr std::size_t kColumn = 17;
  std::string head = "  " + std::string(label);
  head += head.size() + 1 < kColumn ? std::string(kColumn - head.size(), ' ') : std::string(" ");
  const std::string zh = replacedSafety(help.zh), en = replacedSafety(help.en);
  if (zh.size() + en.size() < 60) {
    s += head + zh + " / " + en + "\n";
  } else {
    s += head + zh + "\n" + std::string(kColumn, ' ') + en + "\n";
  }
}

// Each line of `text` after `by` spaces.
std::string indented(std::string_view text, std::size_t by) {
  std::string s = std::string(by, ' ');
  for (char ch : text) s += ch == '\n' ? "\n" + std::string(by, ' ') : std::string(1, ch);
  return s;
}

std::string optionLabel(const CliOption& o) {
  return o.value.empty() ? std::string(o.name) : std::string(o.name) + " " + std::string(o.value);
}

std::string commandLine(const CliCommand& c) {
  return std::string(kProgram) + " " + std::string(c.name) + " " + std::string(c.synopsis);
}

// A synopsis word in roff: options bold, placeholders italic, brackets and bars as they are.
std::string roffWord(std::string_view word) {
  std::size_t open = 0, close = word.size();
  while (open < close && word[open] == '[') ++open;
  while (close > open && word[close - 1] == ']') --close;
  const std::string_view core = word.substr(open, close - open);
  std::string out(word.substr(0, open));
  if (core == "|") {
    out += "|";
  } else if (core.starts_with("-")) {
    out += "\\fB";
    for (char ch : core) out += ch == '-' ? std::string("\\-") : std::string(1, ch);
    out += "\\fR";
  } else {
    out += "\\fI" + std::string(core) + "\\fR";
  }
  return out + std::string(word.substr(close));
}

std::string roffLine(std::string_view command, std::string_view synopsis) {
  std::string s = ".B halvoris\\-cli";
  if (!command.empty()) s += " " + std::string(command);
  s += "\n";
  std::string words;
  for (std::size_t at = 0; at < synopsis.size();) {
    const std::size_t end = std::min(synopsis.find(' ', at), synopsis.size());
    if (end > at) words += (words.empty() ? "" : " ") + roffWord(synopsis.substr(at, end - at));
    at = end + 1;
  }
  if (!words.empty()) s += words + "\n";
  return s;
}

std::string usageError(std::string_view where, const std::string& zh, const std::string& en) {
  return std::string(kProgram) + (where.empty() ? "" : " " + std::string(where)) + ": " + zh + " / " + en;
}

}  // namespace

const CliCommand* findCliCommand(std::string_view name) {
  for (const CliCommand& c : kCommands)
    if (c.name == name) return &c;
  return nullptr;
}

CliParse parseCliCall(const CliCommand& command, const std::vector<std::string>& args) {
  CliParse p;
  const auto endOfOptions = std::find(args.begin(), args.end(), "--");
  if (std::find_if(args.begin(), endOfOptions, [](const std::string& a) { return a == "-h" || a == "--help"; }) !=
      endOfOptions) {
    p.help = true;
    return p;
  }
  const auto fail = [&](const std::string& zh, const std::string& en) {
    p.error = usageError(command.name, zh, en);
    return p;
  };
  CliCall call;
  std::vector<std::string> given;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
      continue;
    }
    // A command without options takes any other word as its operand, as it always has ("-x.cds").
    if (optionsEnded || !a.starts_with("-") || a == "-" || command.options.empty()) {
      if (command.operand.empty() || !call.operands.empty())
        return fail("多余的参数“" + a + "”", "unexpected argument '" + a + "'");
      call.operands.push_back(a);
      continue;
    }
    const std::size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    const CliOption* option = takes(command, name) ? findOption(name) : nullptr;
    if (!option) return fail("未知选项“" + name + "”", "unknown option '" + name + "'");
    std::string value;
    if (option->value.empty()) {
      if (eq != std::string::npos) return fail("选项 " + name + " 不带值", "option " + name + " takes no value");
    } else if (eq != std::string::npos) {
      value = a.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return fail("选项 " + name + " 需要一个值", "option " + name + " needs a value");
    }
    if (!option->set(call.options, value))
      return fail(name + " 只取 " + std::string(option->rule.zh), name + " takes " + std::string(option->rule.en));
    given.push_back(name);
  }
  for (std::string_view r : command.required) {
    const std::string label = optionLabel(*findOption(r));
    if (std::find(given.begin(), given.end(), r) == given.end())
      return fail("需要 " + label, std::string(command.name) + " needs " + label);
  }
  if (!command.operand.empty() && call.operands.empty())
    return fail("缺少 " + std::string(command.operand), std::string(command.operand) + " is missing");
  p.call = std::move(call);
  return p;
}

std::string cliUsage() {
  std::string s;
  constexpr std::string_view kHead = "用法 / usage: ";
  for (const CliCommand& c : kCommands)
    s += (s.empty() ? std::string(kHead) : std::string(14, ' ')) + commandLine(c) + "\n";
  s += kindTexts().usageLine;
  s += "     （默认为已安装的版本 / default: the installed edition）\n";
  s += "  PATH: 本地数据库，默认为该版本的 DBLocPath 设置\n";
  s += "        the local database (default: the edition's DBLocPath setting)\n";
  s += "详见 / more: halvoris-cli --help, halvoris-cli COMMAND --help\n";
  return s;
}

std::string cliHelp() {
  std::string s = "用法 / usage:\n";
  for (const CliCommand& c : kCommands) {
    std::string name(c.name);
    if (name.size() < 6) name.resize(6, ' ');  // the options in one column
    s += "  " + std::string(kProgram) + " " + name + " " + std::string(c.synopsis) + "\n";
  }
  s += "  halvoris-cli COMMAND --help\n";
  s += "  halvoris-cli --help | -V, --version\n";
  s += "\n命令 / commands:\n";
  for (const CliCommand& c : kCommands) {
    std::string name(c.name);
    name.resize(8, ' ');
    s += "  " + name + std::string(c.summary.zh) + "\n" + indented(c.summary.en, 10) + "\n";
  }
  s += "\n选项 / options:\n";
  for (const CliOption& o : kOptions) addOptionLines(s, optionLabel(o), o.help);
  addOptionLines(s, kHelpOption.name, kHelpOption.help);
  addOptionLines(s, kVersionOption.name, kVersionOption.help);
  s += "\n"
       "每条消息以“标题: 内容”的形式打印到标准输出；原因以“详细信息: …”的形式打印到标准错误。\n"
       "Every message is printed on standard output as \"caption: text\", its cause on standard error as\n"
       "\"详细信息: …\" lines.\n"
       "退出码 / exit codes: 0 成功 / success, 1 拒绝或失败 / refused or failed, 2 用法错误 / usage error,\n"
       "  128+N 被信号 N 取消 / cancelled by signal N (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP)\n";
  s += placesHelp();
  return s;
}

std::string cliCommandHelp(const CliCommand& c) {
  std::string s = "用法 / usage: " + commandLine(c) + "\n\n";
  s += std::string(c.summary.zh) + "\n" + std::string(c.summary.en) + "\n\n";
  s += "选项 / options:\n";
  if (!c.operand.empty()) addOptionLines(s, c.operand, c.operandHelp);
  for (std::string_view name : c.options) {
    const CliOption& o = *findOption(name);
    addOptionLines(s, optionLabel(o), o.help);
  }
  addOptionLines(s, kHelpOption.name, kHelpOption.help);
  return s;
}

std::string cliManSynopsis() {
  std::string s;
  for (const CliCommand& c : kCommands) s += roffLine(c.name, c.synopsis) + ".br\n";
  s += roffLine("", "COMMAND --help") + ".br\n";
  s += roffLine("", "--help | -V | --version");
  return s;
}

std::string cliBashCompletion() {
  std::string names, words;
  for (const CliCommand& c : kCommands) {
    names += (names.empty() ? "" : " | ") + std::string(c.name);
    words += (words.empty() ? "" : " ") + std::string(c.name);
  }
  std::string s =
      "# bash completion for halvoris-cli, made from its table of commands: the commands, each\n"
      "# command's options, and what each option's value and operand may be.\n"
      "\n"
      "_halvoris_cli() {\n"
      "  local cur prev words cword\n"
      "  _init_completion || return\n"
      "\n"
      "  local command=\"\" i\n"
      "  for ((i = 1; i < cword; i++)); do\n"
      "    case ${words[i]} in\n"
      "      " +
      names +
      " | help)\n"
      "        command=${words[i]}\n"
      "        break\n"
      "        ;;\n"
      "    esac\n"
      "  done\n"
      "\n"
      "  if [[ -z $command ]]; then\n"
      "    COMPREPLY=($(compgen -W '" +
      words +
      " --help --version' -- \"$cur\"))\n"
      "    return\n"
      "  fi\n"
      "\n"
      "  case $prev in\n";
  for (const CliOption& o : kOptions) {
    if (o.completion.empty()) continue;
    s += "    " + std::string(o.name) + ")\n      " + std::string(o.completion) + "\n      return\n      ;;\n";
  }
  s += "  esac\n\n  case $command in\n";
  for (const CliCommand& c : kCommands) {
    s += "    " + std::string(c.name) + ")\n";
    std::string list;
    for (std::string_view o : c.options) list += (list.empty() ? "" : " ") + std::string(o);
    if (!list.empty()) s += "      COMPREPLY=($(compgen -W '" + list + "' -- \"$cur\"))\n";
    if (!c.operandCompletion.empty()) s += "      " + std::string(c.operandCompletion) + "\n";
    s += "      ;;\n";
  }
  s += "    help)\n      COMPREPLY=($(compgen -W '" + words + "' -- \"$cur\"))\n      ;;\n";
  s += "  esac\n} &&\n  complete -F _halvoris_cli halvoris-cli\n";
  return s;
}

int runCli(const std::vector<std::string>& args) {
  const auto usageFailure = [](const std::string& error) {
    std::cerr << error << "\n" << cliUsage();
    return kExitUsage;
  };
  if (args.empty()) {
    std::cerr << cliUsage();
    return kExitUsage;
  }
  const std::string& first = args.front();
  if (first == "-h" || first == "--help" || first == "help") {
    if (args.size() == 1) {
      std::cout << cliHelp();
      return kExitOk;
    }
    const CliCommand* c = args.size() == 2 ? findCliCommand(args[1]) : nullptr;
    if (!c) return usageFailure(usageError("help", "没有命令“" + args[1] + "”", "no command '" + args[1] + "'"));
    std::cout << cliCommandHelp(*c);
    return kExitOk;
  }
  if (first == "-V" || first == "--version") {
    std::cout << kProgram << " " HALVORIS_VERSION "\n";
    return kExitOk;
  }
  const CliCommand* command = findCliCommand(first);
  if (!command) return usageFailure(usageError("", "未知命令“" + first + "”", "unknown command '" + first + "'"));
  const CliParse p = parseCliCall(*command, std::vector<std::string>(args.begin() + 1, args.end()));
  if (p.help) {
    std::cout << cliCommandHelp(*command);
    return kExitOk;
  }
  if (!p.call) return usageFailure(p.error);
  return command->run(*p.call);
}

}  // namespace halvoris
