#pragma once
// The browse buttons' file-open dialog on Windows.

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace halvoris::win32 {

// What a browse button asks the system's file-open dialog.
struct Win32FileDialogRequest {
  HWND owner;
  std::wstring title;
  std::wstring filter;  // GetOpenFileNameW's form: "name\0pattern\0...\0\0"
  std::wstring folder;  // where it opens; empty: the dialog's own choice
};
// The chosen file, or "" when the dialog was cancelled.
using Win32FileChooser = std::function<std::wstring(const Win32FileDialogRequest&)>;

// GetOpenFileNameW.
std::wstring chooseWithOpenFileDialog(const Win32FileDialogRequest& request);
// A filter of the design's form "name|pattern|name|pattern" in GetOpenFileNameW's form.
std::wstring openFileFilter(std::string_view pipeFilter);

}  // namespace halvoris::win32
