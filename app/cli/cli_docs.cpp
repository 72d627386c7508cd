// Build-time writer of the command line's manual pages and bash completion, from the command table:
//   halvoris_cli_docs man TEMPLATE OUT   the page with @SYNOPSIS@ and @PROJECT_VERSION@ filled in
//   halvoris_cli_docs completion OUT
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/cli/command_table.h"

namespace {

void replaceAll(std::string& s, const std::string& mark, const std::string& by) {
  for (std::size_t at = s.find(mark); at != std::string::npos; at = s.find(mark, at + by.size()))
    s.replace(at, mark.size(), by);
}

bool write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "man" && argc == 4) {
    std::ifstream in(argv[2], std::ios::binary);
    std::stringstream page;
    page << in.rdbuf();
    std::string text = page.str();
    if (!in || text.find("@SYNOPSIS@\n") == std::string::npos) {
      std::cerr << argv[2] << ": no @SYNOPSIS@ line\n";
      return 1;
    }
    replaceAll(text, "@SYNOPSIS@\n", halvoris::cliManSynopsis());
    replaceAll(text, "@PROJECT_VERSION@", HALVORIS_VERSION);
    return write(argv[3], text) ? 0 : 1;
  }
  if (what == "completion" && argc == 3) return write(argv[2], halvoris::cliBashCompletion()) ? 0 : 1;
  std::cerr << "usage: halvoris_cli_docs man TEMPLATE OUT | completion OUT\n";
  return 2;
}
