// The command table agrees with itself: what a command's synopsis shows is what it takes.
#include "app/cli/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace halvoris {
namespace {

TEST(CommandTable, EachSynopsisShowsTheOptionsTheCommandTakes) {
  for (const char* name : {"test", "import", "restore", "dump"}) {
    SCOPED_TRACE(name);
    const CliCommand* c = findCliCommand(name);
    // Ends the whole test on an unknown name, before c is dereferenced; the names after it go
    // unchecked.
    ASSERT_NE(c, nullptr);
    // The added spaces let a word at either end of the synopsis match the patterns below, which
    // want a space or bracket on both sides, so that "--a" is not found inside "--all".
    const std::string synopsis = " " + std::string(c->synopsis) + " ";
    for (std::string_view option : c->options) {
      const std::string word = std::string(option);
      EXPECT_TRUE(synopsis.find(" " + word + " ") != std::string::npos ||
                  synopsis.find("[" + word + " ") != std::string::npos ||
                  synopsis.find("[" + word + "]") != std::string::npos ||
                  synopsis.find(" " + word + "]") != std::string::npos)
          << option;
    }
    for (std::string_view required : c->required) {
      // A required option must be listed among the options too, and may not stand right after an
      // opening bracket.
      EXPECT_NE(std::find(c->options.begin(), c->options.end(), required), c->options.end()) << required;
      EXPECT_EQ(synopsis.find("[" + std::string(required)), std::string::npos) << required << " shown as optional";
    }
    if (!c->operand.empty()) {
      EXPECT_NE(synopsis.find(" " + std::string(c->operand) + " "), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace halvoris
