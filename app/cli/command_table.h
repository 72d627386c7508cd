#pragma once
// The command line's one table of commands: each command's name, summary, options and run. The
// dispatch, the usage, `--help`, each command's `COMMAND --help`, the manual page's synopsis and
// the bash completion are all made from it, so that none of them can name an option another lacks.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/options.h"

namespace halvoris {

// A text in both of the users' languages, Chinese first.
struct Bilingual {
  std::string_view zh;
  std::string_view en;
};

struct CliOption {
  std::string_view name;   // "--kind"
  std::string_view value;  // the value's placeholder, "K"; empty for a switch
  Bilingual help;
  // Sets the option's value; false when the value is not one the option takes.
  bool (*set)(CliOptions& options, const std::string& value);
  Bilingual rule;               // what `set` takes, for the error when it refuses
  std::string_view completion;  // what bash does for the value: a `compgen` or a `_filedir` call
};

// The command's arguments once read: the options, and the operands (the words that are no option).
struct CliCall {
  CliOptions options;
  std::vector<std::string> operands;
};

struct CliCommand {
  std::string_view name;
  Bilingual summary;
  std::string_view synopsis;               // after the name: "--kind K [--db PATH]"
  std::vector<std::string_view> options;   // names of the table's options
  std::vector<std::string_view> required;  // options without which the command is a usage error
  std::string_view operand;                // the one operand's placeholder, "FILE"; empty: none
  Bilingual operandHelp;
  std::string_view operandCompletion;  // what bash offers for the operand
  int (*run)(const CliCall& call);
};

const CliCommand* findCliCommand(std::string_view name);

// Reads a command's arguments: "--name value" and "--name=value" alike, "--" ends the options.
// Nothing (a usage error, with its text in both languages) when they do not fit the command.
struct CliParse {
  std::optional<CliCall> call;
  bool help = false;  // -h or --help among them
  std::string error;
};
CliParse parseCliCall(const CliCommand& command, const std::vector<std::string>& args);

// The usage after a usage error; the whole help; one command's help.
std::string cliUsage();
std::string cliHelp();
std::string cliCommandHelp(const CliCommand& command);

// The manual page's synopsis (roff) and the bash completion script, made at build time.
std::string cliManSynopsis();
std::string cliBashCompletion();

// The whole command line: returns the exit code.
int runCli(const std::vector<std::string>& args);

}  // namespace halvoris
