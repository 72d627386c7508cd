// halvoris-cli: the tool's checks and import for scripts and for people without a display. Its
// commands and options are those of the command table (command_table.cpp). Messages are printed
// as "caption: text"; exit codes: 0 success, 1 refused or failed, 2 usage, 128 + the signal's
// number after a run cancelled by a signal.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/command_table.h"
#include "app/cli/console.h"
#include "common/process_locale.h"

namespace {
int run(int argc, char** argv) {
  halvoris::setUpProcessLocale();
  halvoris::setUpConsole();
  return halvoris::runCli(std::vector<std::string>(argv + 1, argv + argc));
}
}  // namespace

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
