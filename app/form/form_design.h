#pragma once
// The main window's design, once for every window: each control's parent, place, size and caption
// at 96 DPI, the order they are made in, the client area, and the radio group's arithmetic.

#include <iterator>
#include <string_view>

#include "common/kinds.h"

namespace halvoris::design {

// The controls, in the order of the design.
enum Control {
  Panel1,
  GroupBox1,
  Label2,
  DBFilename,
  Panel2,
  GroupBox2,
  Label6,
  ProgressBar,
  btnTestConnect,
  btnOK,
  btnCancel,
  FnE_Dat,
  Panel3,
  RdGp_CorpType,
  kControlCount
};

inline constexpr int kClientWidth = 554, kClientHeight = 385;
inline constexpr int kPanelBorderWidth = 2;            // between a panel's two bevels
inline constexpr int kCorpTypeColumns = Kind::kCount;  // every kind on one row
inline constexpr int kDesignDpi = 96;
// The window's font: "宋体", characters 12 pixels high at 96 DPI.
inline constexpr std::string_view kFontFace = "宋体";
inline constexpr int kFontPixels = 12;

struct Rect {
  int x, y, width, height;
};

struct Placement {
  bool onWindow;   // else on `parent`
  Control parent;  // when not on the window
  Rect rect;       // in the parent's client area
  std::string_view caption;
  std::string_view name;  // the control's name in the design
};

const Placement& placement(Control c);

// The window's children in their tab order: Panel1, Panel2, ProgressBar, btnTestConnect, btnOK,
// Panel3, btnCancel; each panel holds its group box and what is on it.
inline constexpr Control kCreationOrder[] = {Panel1,    GroupBox1, Label2,        DBFilename,  Panel2,
                                             GroupBox2, Label6,    FnE_Dat,       ProgressBar, btnTestConnect,
                                             btnOK,     Panel3,    RdGp_CorpType, btnCancel};
static_assert(std::size(kCreationOrder) == kControlCount);

// A designed length at `dpi`, rounded as the system's MulDiv rounds.
constexpr int scaled(int value, int dpi) { return (value * dpi + kDesignDpi / 2) / kDesignDpi; }

// Where item `index` of a radio group lies in the group's client area (`groupWidth` x
// `groupHeight`, its caption line `textHeight` high), with the margins at `dpi`: the classic radio
// group's arithmetic, columns of equal width, the items below the caption line.
Rect radioItemRect(int index, int count, int columns, int groupWidth, int groupHeight, int textHeight,
                   int dpi = kDesignDpi);

}  // namespace halvoris::design
