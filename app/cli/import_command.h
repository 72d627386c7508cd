#pragma once
// `halvoris-cli import`: the window's import button, or with --dry-run what it would delete and write.

#include "app/cli/options.h"

namespace halvoris {

int runImportCommand(const CliOptions& options);

}  // namespace halvoris
