// halvoris-cli: the tool's checks and import for scripts and for people without a display. Its
// commands and options are those of the command table (command_table.cpp). Messages are printed
// as "caption: text"; exit codes: 0 success, 1 refused or failed, 2 usage.

#include <string>
#include <vector>

#include "app/cli/command_table.h"
#include "app/cli/console.h"
#include "common/process_locale.h"

int main(int argc, char** argv) {
  halvoris::setUpProcessLocale();
  halvoris::setUpConsole();
  return halvoris::runCli(std::vector<std::string>(argv + 1, argv + argc));
}
