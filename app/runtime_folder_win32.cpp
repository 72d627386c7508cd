/*
 * On Windows adoptRuntimeFolder does nothing, so callers need no platform check.
 */
#ifdef _WIN32

#include "app/runtime_folder.h"

namespace halvoris {

void adoptRuntimeFolder() {}

}  // namespace halvoris

#endif
