#pragma once
// SHA-256 (FIPS 180-4, nettle's), for the run log's fingerprint of a report file.

#include <nettle/sha2.h>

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
  sha256_ctx context_;
};

// The digest of a file's bytes, or nothing when it cannot be read to the end. `path` is in the
// platform's file-name encoding.
std::optional<std::string> sha256OfFile(const std::string& path);

}  // namespace halvoris
