// The code page 936 conversions through iconv.
#include <iconv.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "common/text.h"

namespace halvoris {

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

}  // namespace halvoris
