#include "testkit/temp_registry.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace halvoris::testkit {

namespace fs = std::filesystem;

TempRegistry::TempRegistry() {
  std::string tmpl = (fs::temp_directory_path() / "halvoris-reg-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  folder_ = tmpl;
  path_ = folder_ + "/registry.reg";
  std::ofstream(path_, std::ios::binary) << "Windows Registry Editor Version 5.00\r\n";
  ::setenv("HALVORIS_REGISTRY", path_.c_str(), 1);
}

TempRegistry::~TempRegistry() {
  ::unsetenv("HALVORIS_REGISTRY");
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

void TempRegistry::setRaw(std::string_view editionKey, std::string_view line) {
  std::ofstream out(path_, std::ios::binary | std::ios::app);
  out << "\r\n[HKEY_CURRENT_USER\\SOFTWARE\\MORV\\" << editionKey << "]\r\n";
  if (!line.empty()) out << line << "\r\n";
}

void TempRegistry::set(std::string_view editionKey, std::string_view name, std::string_view value) {
  if (name.empty()) return setRaw(editionKey, {});
  std::string escaped;
  for (char c : value) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  setRaw(editionKey, "\"" + std::string(name) + "\"=\"" + escaped + "\"");
}

std::string TempRegistry::contents() const {
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace halvoris::testkit
