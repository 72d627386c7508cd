/*
 * Gives the shared start-up call an empty body to link to.
 */
#include "app/form/runtime_folder.h"

namespace halvoris {

void adoptRuntimeFolder() {}

}  // namespace halvoris
