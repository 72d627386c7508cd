#include "common/sha256.h"

#include <cstdint>
#include <fstream>
#include <vector>

#include "common/hex.h"
#include "common/native_path.h"

namespace halvoris {

Sha256::Sha256() { sha256_init(&context_); }

void Sha256::update(std::string_view bytes) {
  sha256_update(&context_, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

std::string Sha256::hexDigest() {
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context_, sizeof digest, digest);
  return lowerHex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::optional<std::string> sha256OfFile(const std::string& path) {
  std::ifstream in(pathFromNative(path), std::ios::binary);
  if (!in) return std::nullopt;
  Sha256 sha;
  std::vector<char> buf(1 << 16);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    // The last read usually comes up short and fails the stream, so gcount tells how many bytes
    // still have to be hashed.
    sha.update(std::string_view(buf.data(), static_cast<std::size_t>(in.gcount())));
  }
  if (!in.eof()) return std::nullopt;
  return sha.hexDigest();
}

}  // namespace halvoris
