#pragma once
// Where a report is unpacked. The program's own folder holds the work folder, as it always has; an
// installed program's folder (/usr/bin, Program Files) is not the user's to write, so there the
// work folder moves to the user's cache folder. Either way it is only ever the one folder.

#include <string>

namespace halvoris {

// `appDir` + "OvindaleTemp" when that folder exists or can be made and entries can be created in
// it; else userCacheFolder() + "OvindaleTemp". No trailing separator. `appDir` ends in the
// platform's separator. Creates the program-folder candidate when it can; writes no file.
std::string workFolderFor(const std::string& appDir);

}  // namespace halvoris
