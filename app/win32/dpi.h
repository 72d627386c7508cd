#pragma once
// The monitor's DPI and what it scales: lengths, the window's frame, the designed font.

#include <windows.h>

#include "app/form/form_design.h"

namespace halvoris::win32 {

using design::scaled;
// The DPI of the monitor the window is on, else of the screen.
int dpiOfWindow(HWND hwnd);
// The window's rectangle around a client area of `width` x `height` at `dpi`.
RECT windowRectForClient(int width, int height, DWORD style, DWORD exStyle, int dpi);
// The designed font at `dpi`; the caller deletes it.
HFONT designedFont(int dpi);

}  // namespace halvoris::win32
