// The command line's usage errors, through the built program.

#include "tests/app/cli/cli_fixture.h"

namespace halvoris::test {
namespace {

// ---------------------------------------------------------------------------------------------
// Usage errors: nothing is looked up, nothing is printed on standard output.

class CliUsage : public Cli, public ::testing::WithParamInterface<std::vector<std::string>> {};

// The parameter is the whole command line after the program's name. Only the first usage line is
// searched for, anywhere in standard error, so a message about the particular mistake may stand
// beside it.
TEST_P(CliUsage, ExitsTwoWithTheUsageText) {
  const Outcome o = cli(GetParam());
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_NE(o.err.find("usage: halvoris-cli test --kind K [--db PATH]"), std::string::npos) << o.err;
  EXPECT_EQ(o.out, "");
}

// Kinds run from 1 to 5, so 0 and 6 lie just outside, and "12" would pass if only its first digit
// were read. --yes and --report belong to import and are refused after test. An import without
// --report is an error even with --yes, and the last case shows that a bad kind is caught when the
// report is given.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsage,
    ::testing::Values(
        std::vector<std::string>{}, std::vector<std::string>{"frobnicate"}, std::vector<std::string>{"--kind", "1"},
        std::vector<std::string>{"test", "--kind", "0"}, std::vector<std::string>{"test", "--kind", "6"},
        std::vector<std::string>{"test", "--kind", "12"}, std::vector<std::string>{"test", "--kind", "x"},
        std::vector<std::string>{"test", "--kind", ""}, std::vector<std::string>{"test", "--kind"},
        std::vector<std::string>{"test", "--kind", "1", "--db"}, std::vector<std::string>{"test", "--bogus"},
        std::vector<std::string>{"test", "--kind", "1", "--yes"}, std::vector<std::string>{"test", "--report", "K.dat"},
        std::vector<std::string>{"test", "extra"}, std::vector<std::string>{"import", "--kind", "1"},
        std::vector<std::string>{"import", "--kind", "1", "--yes"},
        std::vector<std::string>{"import", "--kind", "1", "--report"},
        std::vector<std::string>{"import", "--report", "K.dat", "--kind", "9"}));

}  // namespace
}  // namespace halvoris::test
