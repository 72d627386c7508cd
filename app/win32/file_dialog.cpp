/*
 * Asks for one file with the Windows open dialog, and converts "|"-separated filters to the
 * NUL-separated form it expects.
 */
#include "app/win32/file_dialog.h"

#include <commdlg.h>

#include "common/text_win32.h"

namespace halvoris::win32 {

// "Dat|*.dat" becomes "Dat\0*.dat\0\0"; the extra NUL ends the list.
std::wstring openFileFilter(std::string_view pipeFilter) {
  std::wstring filter;
  std::size_t start = 0;
  // start may equal the size: a trailing bar yields one empty last part.
  while (start <= pipeFilter.size()) {
    const std::size_t bar = pipeFilter.find('|', start);
    const std::string_view part = pipeFilter.substr(start, bar == std::string_view::npos ? bar : bar - start);
    filter += wideFromUtf8(part);
    filter += L'\0';
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  filter += L'\0';
  return filter;
}

std::wstring chooseWithOpenFileDialog(const Win32FileDialogRequest& r) {
  // All NULs, so the dialog starts without a file name.
  std::wstring file(32768, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = r.owner;
  ofn.lpstrFilter = r.filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = r.folder.empty() ? nullptr : r.folder.c_str();
  ofn.lpstrTitle = r.title.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
  // Cancelling and failing both return an empty string.
  if (!GetOpenFileNameW(&ofn)) return {};
  // Cuts the unused rest of the buffer.
  file.resize(wcslen(file.c_str()));
  return file;
}

}  // namespace halvoris::win32
