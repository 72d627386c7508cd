#pragma once
// What the user can click in a Win32 window, for the tests that drive one.

#include <windows.h>

namespace halvoris::test {

// A reachable control takes the user's clicks: it and every window it sits on are enabled.
inline bool reachable(HWND h) {
  for (; h; h = GetParent(h))
    if (!IsWindowEnabled(h) || !IsWindowVisible(h)) return false;
  return true;
}

}  // namespace halvoris::test
