#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <streambuf>

#include "app/cli/console.h"
#include "common/text_win32.h"
#include "common/utf8.h"

namespace halvoris {

namespace {

std::string ansiToUtf8(std::string_view ansi) { return utf8FromWide(wideFromAnsi(ansi)); }

// Bytes at the end that may be the start of a character whose rest is still to come.
std::size_t unfinishedTail(std::string_view s) {
  for (std::size_t back = 1; back <= 3 && back <= s.size(); ++back) {
    const unsigned char c = static_cast<unsigned char>(s[s.size() - back]);
    if (c < 0x80) return 0;
    if (c >= 0xC0) {
      const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (back < need) return back;
      return 0;
    }
  }
  const unsigned char last = static_cast<unsigned char>(s.back());
  return (last >= 0x80 && IsDBCSLeadByte(last)) ? 1 : 0;
}

// Collects what the program prints and writes it out by lines (and at each flush).
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(DWORD which) : handle_(GetStdHandle(which)) {
    DWORD mode = 0;
    console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE && GetConsoleMode(handle_, &mode);
  }
  ~ConsoleBuffer() override { writeOut(true); }

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    pending_ += static_cast<char>(c);
    if (c == '\n') writeOut(false);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<std::size_t>(n));
    if (std::string_view(s, static_cast<std::size_t>(n)).find('\n') != std::string_view::npos) writeOut(false);
    return n;
  }
  int sync() override {
    writeOut(false);
    return 0;
  }

 private:
  void writeOut(bool all) {
    const std::size_t keep = all ? 0 : unfinishedTail(pending_);
    const std::string text = consoleText(std::string_view(pending_).substr(0, pending_.size() - keep));
    pending_.erase(0, pending_.size() - keep);
    if (text.empty() || handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    if (console_) {
      const std::wstring wide = wideFromUtf8(text);
      WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
      WriteFile(handle_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
  }

  HANDLE handle_;
  bool console_ = false;
  std::string pending_;
};

}  // namespace

std::string consoleText(std::string_view mixed) {
  std::string out;
  std::size_t i = 0;
  while (i < mixed.size()) {
    std::size_t j = i;
    while (j < mixed.size() && (static_cast<unsigned char>(mixed[j]) < 0x80 || utf8SequenceLength(mixed, j) > 0))
      j += static_cast<unsigned char>(mixed[j]) < 0x80 ? 1 : utf8SequenceLength(mixed, j);
    out.append(mixed.substr(i, j - i));
    if (j >= mixed.size()) break;
    // A run in the ANSI code page: a byte that starts no UTF-8 sequence, and its trail byte.
    std::size_t k = j;
    while (k < mixed.size() && static_cast<unsigned char>(mixed[k]) >= 0x80 && utf8SequenceLength(mixed, k) == 0)
      k += (IsDBCSLeadByte(static_cast<unsigned char>(mixed[k])) && k + 1 < mixed.size()) ? 2 : 1;
    out += ansiToUtf8(mixed.substr(j, k - j));
    i = k;
  }
  return out;
}

void setUpConsole() {
  // The C runtime's descriptors too: nothing may turn LF into CRLF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  static ConsoleBuffer out(STD_OUTPUT_HANDLE), err(STD_ERROR_HANDLE);
  std::cout.rdbuf(&out);
  std::cerr.rdbuf(&err);
}

}  // namespace halvoris
