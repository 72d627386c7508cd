/*
 * Words a safety copy for the user: where it lies and its hash after a run, or its time and row
 * counts before a restore.
 */
#include <string>

#include "common/native_path.h"
#include "import/safety_copy.h"

namespace halvoris {

Detail safetyCopyDetail(const SafetyCopy& copy, std::string_view run) {
  return {"安全副本（" + std::string(run) + "前数据库中的数据）: " + utf8FromNative(copy.path),
          "安全副本大小: " + std::to_string(copy.size) + " 字节", "安全副本 SHA-256: " + copy.sha256};
}

Detail safetyRecordDetail(const SafetyRecord& r) {
  Detail d{"安全副本的时间: " + r.time, "数据库: " + utf8FromNative(r.database)};
  int empty = 0;
  for (const auto& t : r.tables)
    if (t.value > 0)
      d.push_back("表 " + t.name + ": " + std::to_string(t.value) + " 行");
    else
      ++empty;
  // Rows of 12, 0 and 0 give one table line and "其余 2 个表为空".
  if (empty > 0) d.push_back("其余 " + std::to_string(empty) + " 个表为空");
  return d;
}

}  // namespace halvoris
