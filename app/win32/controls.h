#pragma once
// The window's controls that Win32 has no exact match for: a panel with a raised outer and a
// lowered inner bevel, and containers (group boxes, edits) that pass their children's
// notifications on to the main window.

#include <windows.h>

namespace halvoris::win32 {

// A window class on the face colour with the arrow cursor; with the program's icon when `withIcon`.
void registerFaceClass(HINSTANCE instance, WNDPROC proc, const wchar_t* name, bool withIcon);

// The panel's window class, registered once, and the common controls the window uses.
extern const wchar_t kPanelClass[];
void registerControlClasses(HINSTANCE instance);

// `container` sends its children's notifications to the main window, where they are answered; a
// group box among them draws the face colour inside its frame and lets the mouse reach its children.
void forwardNotifications(HWND container);

// Static texts and buttons on the face colour, in the window's text colour.
HBRUSH faceBrush(HDC dc);

}  // namespace halvoris::win32
