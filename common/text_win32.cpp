/*
 * Converts between UTF-8, UTF-16LE, the ANSI code page and code page 936, with a UTF-16
 * std::wstring as the halfway form. toWide and fromWide do this with two API calls, one for the
 * size and one for the text. Conversions to code page 936 also pass through cp936FromWide, which
 * settles surrogates first.
 */
#include "common/text_win32.h"

#include <windows.h>

#include "common/text.h"

namespace halvoris {

namespace {
// `ok` turns false only when the sizing call fails. Empty text returns early as a success, because
// the API treats a length of zero as an error.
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

// Gives "" when the sizing call fails. The last two arguments stay null because CP_UTF8 accepts
// nothing else there.
std::string fromWide(UINT codePage, std::wstring_view text) {
  if (text.empty()) return {};
  const int n =
      WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Code page 936 holds no character beyond U+FFFF: a surrogate pair is one character, one '?'.
std::string cp936FromWide(std::wstring_view in) {
  std::wstring single;
  single.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const bool high = in[i] >= 0xD800 && in[i] <= 0xDBFF;
    // The units D83D DE00 form a pair and give one '?'; a surrogate standing alone gives one '?'
    // as well.
    const bool pair = high && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF;
    single += (in[i] >= 0xD800 && in[i] <= 0xDFFF) ? L'?' : in[i];
    if (pair) ++i;
  }
  return fromWide(936, single);
}

std::wstring wideFrom(UINT codePage, std::string_view text) {
  bool ok = false;
  return toWide(codePage, 0, text, ok);
}

std::wstring wideFromUtf16le(std::string_view u) {
  // Two bytes make one unit, low byte first: 41 00 becomes 0x0041. A single byte left at the end
  // is dropped.
  std::wstring w(u.size() / 2, L'\0');
  for (std::size_t i = 0; i < w.size(); ++i)
    w[i] = static_cast<wchar_t>(static_cast<unsigned char>(u[2 * i]) | (static_cast<unsigned char>(u[2 * i + 1]) << 8));
  return w;
}
}  // namespace

std::wstring wideFromUtf8(std::string_view text) {
  bool ok = false;
  // The strict flag makes toWide fail on malformed UTF-8; without it the bad bytes would be
  // replaced and the ANSI fallback never reached.
  std::wstring wide = toWide(CP_UTF8, MB_ERR_INVALID_CHARS, text, ok);
  return ok ? wide : wideFromAnsi(text);
}

std::wstring wideFromAnsi(std::string_view text) {
  bool ok = false;
  return toWide(CP_ACP, 0, text, ok);
}

std::string ansiFromWide(std::wstring_view text) { return fromWide(CP_ACP, text); }
std::string utf8FromWide(std::wstring_view text) { return fromWide(CP_UTF8, text); }

std::string utf8ToCp936(std::string_view utf8) { return cp936FromWide(wideFrom(CP_UTF8, utf8)); }

// Without MB_ERR_INVALID_CHARS the conversion would quietly replace what does not decode.
bool isCp936(std::string_view bytes) {
  // Empty text needs its own test, since the API returns 0 for it just as it does for invalid
  // bytes.
  return bytes.empty() ||
         MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0) > 0;
}
std::string cp936ToUtf8(std::string_view cp936) { return fromWide(CP_UTF8, wideFrom(936, cp936)); }
std::string utf16leToCp936(std::string_view u) { return cp936FromWide(wideFromUtf16le(u)); }
std::string utf16leToUtf8(std::string_view u) { return fromWide(CP_UTF8, wideFromUtf16le(u)); }
std::string utf8ToUtf16le(std::string_view u) {
  const std::wstring w = wideFrom(CP_UTF8, u);
  std::string out;
  for (wchar_t c : w) {
    // wchar_t has 16 bits on Windows, so a surrogate pair is written as its two units in turn.
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>((c >> 8) & 0xFF);
  }
  return out;
}

}  // namespace halvoris
