#ifdef _WIN32

#include "common/text_win32.h"

#include <windows.h>

namespace halvoris {

namespace {
std::wstring toWide(UINT codePage, DWORD flags, std::string_view text, bool& ok) {
  ok = true;
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) {
    ok = false;
    return {};
  }
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string fromWide(UINT codePage, std::wstring_view text) {
  if (text.empty()) return {};
  const int n =
      WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}
}  // namespace

std::wstring wideFromUtf8(std::string_view text) {
  bool ok = false;
  std::wstring wide = toWide(CP_UTF8, MB_ERR_INVALID_CHARS, text, ok);
  return ok ? wide : wideFromAnsi(text);
}

std::wstring wideFromAnsi(std::string_view text) {
  bool ok = false;
  return toWide(CP_ACP, 0, text, ok);
}

std::string ansiFromWide(std::wstring_view text) { return fromWide(CP_ACP, text); }
std::string utf8FromWide(std::wstring_view text) { return fromWide(CP_UTF8, text); }

}  // namespace halvoris

#endif
