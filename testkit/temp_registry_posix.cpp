// Off Windows the registry is a file of regedit's format, named by HALVORIS_REGISTRY.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testkit/platform.h"
#include "testkit/temp_registry.h"

namespace halvoris::testkit {

namespace fs = std::filesystem;

TempRegistry::TempRegistry() {
  folder_ = makeTempFolder("halvoris-reg-").string();
  path_ = folder_ + "/registry.reg";
  // The temporary stream closes with this statement, so the header is on disk before setRaw first
  // appends.
  std::ofstream(path_, std::ios::binary) << "Windows Registry Editor Version 5.00\r\n";
  setEnv("HALVORIS_REGISTRY", path_);
}

TempRegistry::~TempRegistry() {
  unsetEnv("HALVORIS_REGISTRY");
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

// Each call appends a section of its own, so a key set twice has two headers and the earlier lines
// stay. An empty line leaves the bare header, which adds the key without a value.
void TempRegistry::setRaw(std::string_view editionKey, std::string_view line) {
  std::ofstream out(path_, std::ios::binary | std::ios::app);
  out << "\r\n[HKEY_CURRENT_USER\\SOFTWARE\\MORV\\" << editionKey << "]\r\n";
  if (!line.empty()) out << line << "\r\n";
}

std::string TempRegistry::contents() const {
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace halvoris::testkit
