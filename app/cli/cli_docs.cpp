// Build-time writer of the command line's manual pages and bash completion, from the command table:
//   halvoris_cli_docs man TEMPLATE OUT   a page: @SYNOPSIS@, @PROJECT_VERSION@ and the kinds (@KINDS@,
//                                        @KIND_RANGE@, @KIND_COUNT@) filled in, Chinese made breakable
//   halvoris_cli_docs completion OUT
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/cli/command_table.h"
#include "common/kinds.h"

namespace {

void replaceAll(std::string& s, const std::string& mark, const std::string& by) {
  for (std::size_t at = s.find(mark); at != std::string::npos; at = s.find(mark, at + by.size()))
    s.replace(at, mark.size(), by);
}

// The code point at `at` and its length in bytes (UTF-8 as written in the pages).
std::pair<char32_t, std::size_t> codePoint(const std::string& s, std::size_t at) {
  const auto b = static_cast<unsigned char>(s[at]);
  const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  char32_t c = n == 1 ? b : b & (0x7F >> n);
  for (std::size_t i = 1; i < n && at + i < s.size(); ++i)
    c = (c << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
  return {c, n};
}

bool isWide(char32_t c) { return c >= 0x2E80; }

// groff breaks lines only at spaces, and Chinese has none: a zero-width break point goes between
// two wide characters, except before closing and after opening punctuation. Requests stay as
// they are, and so does the NAME line, which the manual's index reads.
std::string withBreakPoints(const std::string& page) {
  constexpr std::u32string_view kNoBreakBefore = U"，。；：、）」』”！？》";
  constexpr std::u32string_view kNoBreakAfter = U"（「『“《";
  std::vector<std::string> lines;
  std::istringstream in(page);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const auto isText = [](const std::string& line) { return !line.starts_with(".") && !line.starts_with("'"); };
  const auto lastCodePoint = [](const std::string& line) {
    std::size_t at = line.size();
    while (at > 0 && (static_cast<unsigned char>(line[at - 1]) & 0xC0) == 0x80) --at;
    return at > 0 ? codePoint(line, at - 1).first : U' ';
  };
  std::string out;
  bool nameLine = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!isText(line) || nameLine) {
      nameLine = line == ".SH NAME" || line == ".SH 名称";
      out += line + "\n";
      continue;
    }
    for (std::size_t at = 0; at < line.size();) {
      const auto [c, n] = codePoint(line, at);
      out += line.substr(at, n);
      at += n;
      if (at >= line.size() || !isWide(c) || kNoBreakAfter.find(c) != std::u32string_view::npos) continue;
      const char32_t next = codePoint(line, at).first;
      if (isWide(next) && kNoBreakBefore.find(next) == std::u32string_view::npos) out += "\\:";
    }
    // A sentence that goes on in the next line goes on without the space a line end makes.
    if (i + 1 < lines.size() && isText(lines[i + 1]) && !lines[i + 1].empty() && isWide(lastCodePoint(line)) &&
        isWide(codePoint(lines[i + 1], 0).first))
      out += "\\:\\c";
    out += "\n";
  }
  return out;
}

// The kinds as the page lists them, in its language: each kind's number in bold, then its caption.
void fillInKinds(std::string& page) {
  using halvoris::Kind;
  const bool chinese = page.find("\n.SH 名称\n") != std::string::npos;
  constexpr std::string_view kCountWords[][2] = {{"one", "一"},   {"two", "二"},   {"three", "三"},
                                                 {"four", "四"},  {"five", "五"},  {"six", "六"},
                                                 {"seven", "七"}, {"eight", "八"}, {"nine", "九"}};
  static_assert(Kind::kCount <= static_cast<int>(std::size(kCountWords)));
  const auto kinds = halvoris::allKinds();
  std::string list;
  for (Kind k : kinds) {
    const bool last = k == kinds.back();
    list += ".B " + std::to_string(k.number()) + "\n" + std::string(kindCaption(k)) +
            (chinese ? (last ? "。" : "，") : (last ? "." : ",")) + "\n";
  }
  const std::string first = std::to_string(kinds.front().number()), end = std::to_string(kinds.back().number());
  replaceAll(page, "@KINDS@\n", list);
  replaceAll(page, "@KIND_RANGE@", first + (chinese ? " 到 " : " to ") + end);
  replaceAll(page, "@KIND_COUNT@", std::string(kCountWords[kinds.size() - 1][chinese ? 1 : 0]));
}

bool write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "man" && argc == 4) {
    std::ifstream in(argv[2], std::ios::binary);
    std::stringstream page;
    page << in.rdbuf();
    std::string text = page.str();
    if (!in) {
      std::cerr << argv[2] << ": cannot be read\n";
      return 1;
    }
    replaceAll(text, "@SYNOPSIS@\n", halvoris::cliManSynopsis());
    replaceAll(text, "@PROJECT_VERSION@", HALVORIS_VERSION);
    fillInKinds(text);
    return write(argv[3], withBreakPoints(text)) ? 0 : 1;
  }
  if (what == "completion" && argc == 3) return write(argv[2], halvoris::cliBashCompletion()) ? 0 : 1;
  std::cerr << "usage: halvoris_cli_docs man TEMPLATE OUT | completion OUT\n";
  return 2;
}
