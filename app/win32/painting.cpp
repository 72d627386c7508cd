/*
 * Draws the panels' double bevel and the browse buttons with GDI, using system colours and sizes
 * scaled to the DPI. Both functions paint straight into the device context they are given and keep
 * no state between calls.
 */
#include "app/win32/painting.h"

#include <algorithm>
#include <cstddef>

#include "app/form/form_design.h"
#include "app/win32/dpi.h"
#include "browse_glyph.h"

namespace halvoris::win32 {

void paintPanel(HWND panel, HDC dc) {
  RECT r;
  GetClientRect(panel, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RECT);
  // The 1 is the width of the raised outer edge just drawn.
  const int in = 1 + scaled(design::kPanelBorderWidth, dpiOfWindow(panel));
  InflateRect(&r, -in, -in);
  DrawEdge(dc, &r, BDR_SUNKENINNER, BF_RECT);
}

void drawBrowseButton(const DRAWITEMSTRUCT& item, int dpi) {
  RECT r = item.rcItem;
  const bool pushed = item.itemState & ODS_SELECTED;
  const bool disabled = (item.itemState & ODS_DISABLED) || !IsWindowEnabled(GetParent(item.hwndItem));
  DrawFrameControl(item.hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  constexpr int width = kBrowseGlyphWidth, height = kBrowseGlyphHeight;
  // Whole-number division keeps the glyph's pixels square and even: with a design at 96, 144 DPI
  // gives 1 and 192 gives 2.
  const int factor = std::max(1, dpi / design::kDesignDpi);
  const int left = r.left + (r.right - r.left - width * factor) / 2 + (pushed ? 1 : 0);
  const int top = r.top + (r.bottom - r.top - height * factor) / 2 + (pushed ? 1 : 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const long c = kBrowseGlyph[static_cast<std::size_t>(y * width + x)];
      if (c < 0) continue;  // transparent
      // The table holds red in the high byte, while COLORREF wants it lowest.
      const COLORREF colour = disabled ? GetSysColor(COLOR_GRAYTEXT) : RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
      RECT px{left + x * factor, top + y * factor, left + (x + 1) * factor, top + (y + 1) * factor};
      HBRUSH brush = CreateSolidBrush(colour);
      FillRect(item.hDC, &px, brush);
      DeleteObject(brush);
    }
}

}  // namespace halvoris::win32
