#pragma once
// A registry of a test's own while the object lives: off Windows a file named by HALVORIS_REGISTRY,
// on Windows HKEY_CURRENT_USER with the family's key emptied. Texts are in the platform's encoding.

#include <string>
#include <string_view>

namespace halvoris::testkit {

class TempRegistry {
 public:
  TempRegistry();
  ~TempRegistry();
  TempRegistry(const TempRegistry&) = delete;
  TempRegistry& operator=(const TempRegistry&) = delete;

  // Adds the edition's key (when missing) and, with a name, the string value.
  void set(std::string_view editionKey, std::string_view name = {}, std::string_view value = {});
  // Writes a line of regedit's format under the edition's key as it stands ("\"N\"=dword:1").
  void setRaw(std::string_view editionKey, std::string_view line);
  const std::string& path() const { return path_; }
  std::string contents() const;

 private:
  std::string folder_;
  std::string path_;
};

}  // namespace halvoris::testkit
