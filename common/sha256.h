#pragma once
// SHA-256 (FIPS 180-4), for the run log's fingerprint of a report file.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvoris {

class Sha256 {
 public:
  Sha256();
  void update(std::string_view bytes);
  // The digest as 64 lower-case hex digits; the object is spent afterwards.
  std::string hexDigest();

 private:
  void block(const unsigned char* p);
  std::array<std::uint32_t, 8> h_;
  std::array<unsigned char, 64> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;  // bytes so far
};

// The digest of a file's bytes, or nothing when it cannot be read to the end. `path` is in the
// platform's file-name encoding.
std::optional<std::string> sha256OfFile(const std::string& path);

}  // namespace halvoris
