#include "common/text.h"

#include <cerrno>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace halvoris {

std::string trimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return std::string(s.substr(b, e - b));
}

std::string asciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

#ifdef _WIN32

namespace {
std::wstring toWide(std::string_view in, UINT cp) {
  if (in.empty()) return {};
  const int n = MultiByteToWideChar(cp, 0, in.data(), static_cast<int>(in.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(cp, 0, in.data(), static_cast<int>(in.size()), w.data(), n);
  return w;
}
std::string fromWide(std::wstring_view in, UINT cp) {
  if (in.empty()) return {};
  // Code page 936 holds no character beyond U+FFFF: a surrogate pair is one character, one '?'.
  std::wstring single;
  if (cp != CP_UTF8) {
    single.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
      const bool high = in[i] >= 0xD800 && in[i] <= 0xDBFF;
      const bool pair = high && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF;
      single += (in[i] >= 0xD800 && in[i] <= 0xDFFF) ? L'?' : in[i];
      if (pair) ++i;
    }
    in = single;
  }
  const std::wstring_view w = in;
  const int n = WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}
}  // namespace

std::string utf8ToCp936(std::string_view utf8) { return fromWide(toWide(utf8, CP_UTF8), 936); }

// Without MB_ERR_INVALID_CHARS the conversion would quietly replace what does not decode.
bool isCp936(std::string_view bytes) {
  return bytes.empty() ||
         MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0) > 0;
}
std::string cp936ToUtf8(std::string_view cp936) { return fromWide(toWide(cp936, 936), CP_UTF8); }
std::string utf16leToCp936(std::string_view u) {
  std::wstring w(u.size() / 2, L'\0');
  for (std::size_t i = 0; i < w.size(); ++i)
    w[i] = static_cast<wchar_t>(static_cast<unsigned char>(u[2 * i]) | (static_cast<unsigned char>(u[2 * i + 1]) << 8));
  return fromWide(w, 936);
}
std::string utf16leToUtf8(std::string_view u) {
  std::wstring w(u.size() / 2, L'\0');
  for (std::size_t i = 0; i < w.size(); ++i)
    w[i] = static_cast<wchar_t>(static_cast<unsigned char>(u[2 * i]) | (static_cast<unsigned char>(u[2 * i + 1]) << 8));
  return fromWide(w, CP_UTF8);
}
std::string utf8ToUtf16le(std::string_view u) {
  const std::wstring w = toWide(u, CP_UTF8);
  std::string out;
  for (wchar_t c : w) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>((c >> 8) & 0xFF);
  }
  return out;
}

#else

namespace {

// Converts with iconv, replacing what cannot be converted by `replacement` and going on.
std::string convert(std::string_view in, const char* from, const char* to, std::string_view replacement,
                    std::size_t unitSize) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv_open failed for ") + from);
  std::string out;
  out.reserve(in.size() * 2);
  char* inp = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  std::vector<char> buf(4096);
  while (inLeft > 0) {
    char* outp = buf.data();
    std::size_t outLeft = buf.size();
    const std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    out.append(buf.data(), static_cast<std::size_t>(outp - buf.data()));
    if (r == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (cut short): skip one unit of input and put the replacement in
      const std::size_t skip = inLeft < unitSize ? inLeft : unitSize;
      inp += skip;
      inLeft -= skip;
      out.append(replacement);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string utf8ToCp936(std::string_view utf8) {
  // Skip a whole UTF-8 sequence on failure so that one character gives one '?'.
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t j = i;
    while (j < utf8.size() && static_cast<unsigned char>(utf8[j]) < 0x80) ++j;
    out += std::string_view(utf8).substr(i, j - i);
    if (j >= utf8.size()) break;
    const unsigned char lead = static_cast<unsigned char>(utf8[j]);
    std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (j + len > utf8.size()) len = utf8.size() - j;
    out += convert(utf8.substr(j, len), "UTF-8", "CP936", "?", len);
    i = j + len;
  }
  return out;
}

std::string cp936ToUtf8(std::string_view cp936) { return convert(cp936, "CP936", "UTF-8", "\xEF\xBF\xBD", 1); }

bool isCp936(std::string_view bytes) {
  iconv_t cd = iconv_open("UTF-8", "CP936");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed for CP936");
  char* inp = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  std::vector<char> buf(4096);
  bool ok = true;
  while (inLeft > 0) {
    char* outp = buf.data();
    std::size_t outLeft = buf.size();
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1) && errno != E2BIG) {
      ok = false;  // EILSEQ, or EINVAL for a lead byte cut short
      break;
    }
  }
  iconv_close(cd);
  return ok;
}

std::string utf16leToCp936(std::string_view u) { return convert(u, "UTF-16LE", "CP936", "?", 2); }
std::string utf16leToUtf8(std::string_view u) { return convert(u, "UTF-16LE", "UTF-8", "\xEF\xBF\xBD", 2); }
std::string utf8ToUtf16le(std::string_view u) { return convert(u, "UTF-8", "UTF-16LE", std::string_view("?\0", 2), 1); }

#endif

std::size_t cp936Length(std::string_view utf8) { return utf8ToCp936(utf8).size(); }

}  // namespace halvoris
