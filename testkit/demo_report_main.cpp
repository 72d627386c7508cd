// Writes a report data file of a kind from the demo rows, for the demo script and for trying
// the tool by hand: halvoris-demo-report --kind K [--generation G] PATH
#include <iostream>
#include <string>

#include "testkit/demo_report.h"
#include "testkit/report_builder.h"

int main(int argc, char** argv) {
  int kind = 0, generation = 2;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--kind" && i + 1 < argc) {
      kind = std::atoi(argv[++i]);
    } else if (a == "--generation" && i + 1 < argc) {
      generation = std::atoi(argv[++i]);
    } else if (path.empty() && a.rfind("--", 0) != 0) {
      path = a;
    } else {
      path.clear();
      break;
    }
  }
  const auto k = halvoris::Kind::fromNumber(kind);
  if (!k || path.empty() || (generation != 1 && generation != 2)) {
    std::cerr << "usage: halvoris-demo-report --kind K [--generation G] PATH\n";
    return 2;
  }
  try {
    halvoris::testkit::writeBytes(
        path, halvoris::testkit::buildReportFile(halvoris::testkit::demoReportContent(*k, generation)));
  } catch (const std::exception& e) {
    std::cerr << "halvoris-demo-report: " << e.what() << "\n";
    return 1;
  }
  std::cout << "demo report of kind " << kind << " written: " << path << "\n";
  return 0;
}
