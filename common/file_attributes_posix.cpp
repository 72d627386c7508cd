/*
 * Maps the read-only attribute to write permission bits; hidden, system and archive are ignored
 * when set and read back as false.
 */
#include <system_error>

#include "common/file_attributes.h"

namespace fs = std::filesystem;

namespace halvoris {

bool keepsDosAttributes() { return false; }

void applyStoredAttributes(const fs::path& file, const StoredAttributes& attributes) {
  std::error_code ec;
  const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  // Read-only takes write permission from owner, group and others; clearing it gives back only the
  // owner's.
  if (attributes.readOnly)
    fs::permissions(file, write, fs::perm_options::remove, ec);
  else
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ec);
}

bool makeReplaceable(const fs::path& file) {
  std::error_code ec;
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ec);
  return !ec;
}

StoredAttributes fileAttributes(const fs::path& file) {
  std::error_code ec;
  StoredAttributes a;
  // A file that cannot be examined has unknown permissions, with every bit set, so it counts as
  // writable.
  a.readOnly = (fs::status(file, ec).permissions() & fs::perms::owner_write) == fs::perms::none;
  return a;
}

}  // namespace halvoris
