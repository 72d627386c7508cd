#pragma once
// `halvoris-cli restore`: puts the database back as a safety copy holds it.

#include "app/cli/options.h"

namespace halvoris {

int runRestoreCommand(const CliOptions& options);

}  // namespace halvoris
