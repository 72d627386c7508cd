/*
 * Looks up a failure's tag and message prefix in one table indexed by the enum's value; a
 * compile-time check keeps the two in step.
 */
#include "import/run_failure.h"

#include <array>

#include "import/safety_copy.h"

namespace halvoris {

namespace {

struct FailureText {
  RunFailure failure;
  std::string_view tag;
  std::string_view prefix;
};

// In the order of the list.
constexpr std::array<FailureText, 8> kTexts{{
    {RunFailure::Zip, "Zip Error", "数据文件已经损坏，"},
    {RunFailure::FullCorpCode, "FullCorpCode Error", "所选择的数据文件和数据库中的注册信息不相符，"},
    {RunFailure::DatVersion, "Dat Version Error", "数据文件的版本高于数据库的版本，请先升级数据库，"},
    {RunFailure::Del, "Del Error", "删除数据库中已有数据出错，"},
    {RunFailure::Insert, "Insert Error", "插入数据出错，"},
    {RunFailure::SafetyCopy, "Safety Copy Error", kSafetyCopyFailedPrefix},
    {RunFailure::WorkFolder, "Work Folder Error", "写入工作文件夹出错，"},
    {RunFailure::Unexpected, "Unexpected Error", "意外错误，"},
}};

// Unexpected must stay the last enumerator, as the expected size is its value plus one: 7 + 1 = 8.
// With Del and Insert swapped in the table, index 3 would hold the value 4 and the build would
// stop.
constexpr bool inOrder() {
  if (static_cast<std::size_t>(RunFailure::Unexpected) + 1 != kTexts.size()) return false;
  for (std::size_t i = 0; i < kTexts.size(); ++i)
    if (static_cast<std::size_t>(kTexts[i].failure) != i) return false;
  return true;
}
static_assert(inOrder(), "one text per failure, in the list's order");

// Indexes without a search or a range check, which the assertion above allows for each listed
// failure.
const FailureText& textOf(RunFailure failure) { return kTexts[static_cast<std::size_t>(failure)]; }

}  // namespace

std::string_view failureTag(RunFailure failure) { return textOf(failure).tag; }

std::string_view failurePrefix(RunFailure failure) { return textOf(failure).prefix; }

}  // namespace halvoris
