/*
 * Holds the main window's layout as a constant table, looked up by control, and works out where a
 * radio group's items lie. The table is in design units of 96 DPI; its readers scale the lengths
 * themselves, while the radio arithmetic scales only its own margins.
 */
#include "app/form/form_design.h"

#include <iterator>

namespace halvoris::design {

namespace {

// Panel1 only fills the parent field here; with the first flag true it has no meaning.
constexpr Placement onWindow(Rect r, std::string_view caption, std::string_view name) {
  return {true, Panel1, r, caption, name};
}
constexpr Placement on(Control parent, Rect r, std::string_view caption, std::string_view name) {
  return {false, parent, r, caption, name};
}

// Indexed by Control.
constexpr Placement kDesign[] = {
    onWindow({11, 211, 530, 100}, {}, "Panel1"),
    on(Panel1, {15, 15, 500, 70}, "请选择Halvoris数据库", "GroupBox1"),
    on(GroupBox1, {21, 32, 96, 12}, "本地数据库路径：", "Label2"),
    on(GroupBox1, {120, 28, 360, 21}, {}, "DBFilename"),
    onWindow({11, 100, 530, 100}, {}, "Panel2"),
    on(Panel2, {15, 15, 500, 70}, "请选择要导入的上报数据文件", "GroupBox2"),
    on(GroupBox2, {21, 32, 84, 12}, "上报数据文件：", "Label6"),
    onWindow({11, 322, 530, 15}, {}, "ProgressBar"),
    onWindow({11, 348, 103, 27}, "测试连接数据库", "btnTestConnect"),
    onWindow({348, 348, 85, 27}, "数据导入", "btnOK"),
    onWindow({456, 348, 85, 27}, "退出", "btnCancel"),
    on(GroupBox2, {120, 28, 360, 21}, {}, "FnE_Dat"),
    onWindow({11, 11, 530, 78}, {}, "Panel3"),
    on(Panel3, {15, 11, 500, 53}, "请选择您的企业类型", "RdGp_CorpType"),
};
// Catches a missing or extra row, but not two swapped ones: the row order must be kept equal to
// the enum's by hand.
static_assert(std::size(kDesign) == kControlCount);

}  // namespace

const Placement& placement(Control c) { return kDesign[c]; }

// Items fill a column downwards before the next begins. With 7 items, 5 columns, a 500 x 53 group,
// text 12 high and 96 DPI, perColumn is 2, width 98, height 18 and top 13, so item 3 lies at x
// 106, y 31. Both count and columns must be at least 1, since perColumn and columns are divisors.
Rect radioItemRect(int index, int count, int columns, int groupWidth, int groupHeight, int textHeight, int dpi) {
  const int perColumn = (count + columns - 1) / columns;
  const int width = (groupWidth - scaled(10, dpi)) / columns;
  const int room = groupHeight - textHeight - scaled(5, dpi);
  const int height = room / perColumn;
  const int top = textHeight + 1 + (room % perColumn) / 2;
  return {(index / perColumn) * width + scaled(8, dpi), (index % perColumn) * height + top, width, height};
}

}  // namespace halvoris::design
