#pragma once
// What the window paints itself: the panels' bevels and the browse buttons with their glyph.

#include <windows.h>

namespace halvoris::win32 {

// A panel's face, its raised outer bevel, the border and its lowered inner bevel.
void paintPanel(HWND panel, HDC dc);

// A browse button: a push button's frame with the glyph in the middle, grey while the button or
// the edit it sits in is out of use. The glyph keeps its pixel size, times the whole factor `dpi`
// allows.
void drawBrowseButton(const DRAWITEMSTRUCT& item, int dpi);

}  // namespace halvoris::win32
