/*
 * Translates between StoredAttributes and Windows attribute bits. applyStoredAttributes writes a
 * fresh set, whereas makeReplaceable reads the current bits and clears just the three that block
 * replacing.
 */
#include <windows.h>

#include "common/file_attributes.h"

namespace fs = std::filesystem;

namespace halvoris {

bool keepsDosAttributes() { return true; }

void applyStoredAttributes(const fs::path& file, const StoredAttributes& a) {
  DWORD bits = (a.readOnly ? FILE_ATTRIBUTE_READONLY : 0) | (a.hidden ? FILE_ATTRIBUTE_HIDDEN : 0) |
               (a.system ? FILE_ATTRIBUTE_SYSTEM : 0) | (a.archive ? FILE_ATTRIBUTE_ARCHIVE : 0);
  // A file with none of the four attributes gets FILE_ATTRIBUTE_NORMAL, which is valid only when
  // used alone.
  SetFileAttributesW(file.wstring().c_str(), bits ? bits : FILE_ATTRIBUTE_NORMAL);
}

bool makeReplaceable(const fs::path& file) {
  const DWORD bits = GetFileAttributesW(file.wstring().c_str());
  if (bits == INVALID_FILE_ATTRIBUTES) return false;
  const DWORD cleared =
      bits & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  return SetFileAttributesW(file.wstring().c_str(), cleared ? cleared : FILE_ATTRIBUTE_NORMAL) != 0;
}

StoredAttributes fileAttributes(const fs::path& file) {
  StoredAttributes a;
  const DWORD bits = GetFileAttributesW(file.wstring().c_str());
  // The error value has all bits set, so without this test a missing file would seem to have all
  // four attributes.
  if (bits == INVALID_FILE_ATTRIBUTES) return a;
  a.readOnly = bits & FILE_ATTRIBUTE_READONLY;
  a.hidden = bits & FILE_ATTRIBUTE_HIDDEN;
  a.system = bits & FILE_ATTRIBUTE_SYSTEM;
  a.archive = bits & FILE_ATTRIBUTE_ARCHIVE;
  return a;
}

}  // namespace halvoris
