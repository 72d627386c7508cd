#pragma once
// The attributes a ZIP entry stores, on the file written from it. On Windows these are the MS-DOS
// attribute bits themselves; off Windows only read-only has a counterpart (no write permission).

#include <filesystem>

namespace halvoris {

struct StoredAttributes {
  bool readOnly = false, hidden = false, system = false, archive = false;
};

// Whether hidden, system and archive are kept on this platform (Windows only).
bool keepsDosAttributes();

void applyStoredAttributes(const std::filesystem::path& file, const StoredAttributes& attributes);

// What stops an existing file from being replaced: read-only, and on Windows hidden and system
// too (a file created over one of those is refused). Cleared; false when that failed.
bool makeReplaceable(const std::filesystem::path& file);

// The attributes of a file as applyStoredAttributes sets them.
StoredAttributes fileAttributes(const std::filesystem::path& file);

}  // namespace halvoris
