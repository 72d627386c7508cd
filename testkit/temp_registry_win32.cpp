// On Windows the registry is HKEY_CURRENT_USER itself: the family's key is removed before and
// after each test, and values go in as users' installers put them, imported with `regedit /S`.
// Tests that use it take turns (their CTest resource lock).

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/native_path.h"
#include "testkit/platform.h"
#include "testkit/temp_registry.h"

namespace halvoris::testkit {

namespace fs = std::filesystem;

namespace {

// The file's text from the test's, which is in the platform's encoding like the core's paths.
std::string utf16le(const std::string& text) {
  const std::wstring wide = pathFromNative(text).native();
  std::string out;
  for (wchar_t c : wide) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>((c >> 8) & 0xFF);
  }
  return out;
}

}  // namespace

TempRegistry::TempRegistry() {
  clearRegistry();
  folder_ = nativeFromPath(makeTempFolder("halvoris-reg-"));
  path_ = folder_ + "\\import.reg";
}

TempRegistry::~TempRegistry() {
  clearRegistry();
  std::error_code ec;
  fs::remove_all(pathFromNative(folder_), ec);
}

void TempRegistry::setRaw(std::string_view editionKey, std::string_view line) {
  // Version 5 files are UTF-16LE with a byte-order mark, so any value text goes in unchanged.
  std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\MORV\\" +
                     std::string(editionKey) + "]\r\n";
  if (!line.empty()) text += std::string(line) + "\r\n";
  std::ofstream(pathFromNative(path_), std::ios::binary) << "\xFF\xFE" << utf16le(text);
  // Each import adds to what stands, as regedit does; loadRegistry would start afresh.
  ProgramRun run;
  run.program = "regedit.exe";
  run.args = {"/S", path_};
  if (runProgram(run) != 0) throw std::runtime_error("regedit failed");
}

std::string TempRegistry::contents() const { return savedRegistry(pathFromNative(folder_ + "\\export.reg")); }

}  // namespace halvoris::testkit
