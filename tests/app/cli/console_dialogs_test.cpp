// The command line's question as a terminal answers it, in the process. A Windows console types
// in its code page (936 here), a terminal elsewhere in UTF-8: 是 and 否 are understood in both.

#include "app/cli/console_dialogs.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "testkit/platform.h"

namespace halvoris::test {
namespace {

struct AnswerCase {
  const char* name;
  std::string typed;
  bool yes;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class ConsoleQuestion : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ConsoleQuestion, TakesTheAnswerAtTheFirstPrompt) {
  const AnswerCase& c = GetParam();
  std::ostringstream out, err;
  std::istringstream in(c.typed);
  ConsoleDialogs dialogs(out, err, in, true, false);
  EXPECT_EQ(dialogs.askYesNo("是否导入？", "警告", MessageIcon::Warning), c.yes);
  EXPECT_EQ(out.str(), "警告: 是否导入？\n[y/n] ");  // asked once: the answer was understood
  EXPECT_EQ(err.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Answers, ConsoleQuestion,
                         ::testing::Values(AnswerCase{"YesInUtf8", "是\n", true}, AnswerCase{"NoInUtf8", "否\n", false},
                                           AnswerCase{"YesInTheCodePage", testkit::nativeText("是") + "\r\n", true},
                                           AnswerCase{"NoInTheCodePage", testkit::nativeText("否") + "\r\n", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvoris::test
