#pragma once
// `halvoris-cli test`: the connection check of the window's test button.

#include "app/cli/options.h"

namespace halvoris {

int runTestCommand(const CliOptions& options);

}  // namespace halvoris
