#pragma once
// Folder clearing for the work folder. Paths are in the platform's file-name encoding.

#include <string>
#include <string_view>

namespace halvoris {

// The platform's path separator: '\' on Windows, '/' elsewhere.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Deletes every file in `path` and, recursively, in its subfolders; the folders themselves stay.
// `path` may end in a separator. A missing folder is no error; a file that cannot be deleted stays.
// Symbolic links are deleted as files, never followed, so nothing outside `path` is touched.
void ClearFolder(const std::string& path);

// The path of the file `name` in `folder` (which ends in a separator), the name matched without
// regard to ASCII case as Windows does: a report's TB_PROJECT.cds may have been stored as
// tb_project.CDS. When several match, the one spelled exactly wins; when none does, the path as
// named, so that a missing file stays missing.
std::string fileInFolder(const std::string& folder, std::string_view name);

// Removes the folder `path` if it is empty (and a folder); any failure is ignored.
void removeEmptyFolder(const std::string& path);

}  // namespace halvoris
