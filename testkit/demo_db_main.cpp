// halvoris-demo-db --kind K [--generation G] PATH: creates a demo database of a kind with
// isql-fb (embedded engine), for the demo and for trying the tool by hand.

#include <unistd.h>

#include <iostream>
#include <string>

#include "testkit/demo_data.h"
#include "testkit/isql.h"
#include "testkit/schema.h"

namespace {

int usage() {
  std::cerr << "usage: halvoris-demo-db --kind 1-" << halvoris::Kind::kCount << " [--generation 1|2] PATH\n";
  return 2;
}

}  // namespace

// Exits with 2 for a bad command line, 1 when isql or the steps around it fail, and 0 once the
// database stands.
int main(int argc, char** argv) {
  using namespace halvoris;
  std::optional<Kind> kind;
  int generation = 2;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--kind" || arg == "--generation") && i + 1 < argc) {
      const std::string value = argv[++i];
      // Exactly one digit is accepted, so value[0] - '0' is the number: "2" gives 2, while "12"
      // and "-1" end in the usage text.
      if (value.size() != 1 || value[0] < '0' || value[0] > '9') return usage();
      if (arg == "--kind")
        kind = Kind::fromNumber(value[0] - '0');
      else
        generation = value[0] - '0';
    } else if (!arg.empty() && arg[0] != '-' && path.empty()) {
      path = arg;
    } else {
      return usage();
    }
  }
  if (!kind || path.empty() || (generation != 1 && generation != 2)) return usage();
  // Kind::Dev alone keeps a requested generation 1; for another kind it becomes 2 without a
  // message.
  if (*kind != Kind::Dev) generation = 2;

  // PATH demo.fdb gives demo.fdb.sql, so its folder must be writable; the normal path and the
  // catch block both delete the script.
  const std::string script = path + ".sql";
  try {
    const testkit::IsqlRun run = testkit::runIsqlScript(
        script, testkit::createDatabaseScript(path, testkit::demoDatabaseStatements(*kind, generation)));
    unlink(script.c_str());
    // Printed before the exit status is looked at, so isql's messages also show for a failed run.
    std::cout << run.output;
    std::cerr << run.errors;
    if (run.exitCode != 0) return 1;
  } catch (const std::exception& e) {
    unlink(script.c_str());
    std::cerr << "halvoris-demo-db: " << e.what() << "\n";
    return 1;
  }
  std::cout << "demo database of kind " << kind->number() << " (code " << testkit::demoCorpCode(*kind)
            << ") created: " << path << "\n";
  return 0;
}
