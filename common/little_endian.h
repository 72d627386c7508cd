#pragma once
// Little-endian integers, as ZIP archives, table files and the client API store them: appended to a
// byte string, and read back.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvoris {

inline void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

inline void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

inline void put64(std::string& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

// From bytes the caller has checked are there.
inline std::uint16_t get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

inline std::uint32_t get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(get16(p)) | (static_cast<std::uint32_t>(get16(p + 2)) << 16);
}

inline std::uint64_t get64(const unsigned char* p) {
  return static_cast<std::uint64_t>(get32(p)) | (static_cast<std::uint64_t>(get32(p + 4)) << 32);
}

// From byte `at` of `bytes`; std::out_of_range when they end before the integer does.
inline const unsigned char* bytesAt(std::string_view bytes, std::size_t at, std::size_t width) {
  if (at > bytes.size() || bytes.size() - at < width) throw std::out_of_range("little-endian integer past the end");
  return reinterpret_cast<const unsigned char*>(bytes.data() + at);
}
inline std::uint16_t get16(std::string_view bytes, std::size_t at) { return get16(bytesAt(bytes, at, 2)); }
inline std::uint32_t get32(std::string_view bytes, std::size_t at) { return get32(bytesAt(bytes, at, 4)); }
inline std::uint64_t get64(std::string_view bytes, std::size_t at) { return get64(bytesAt(bytes, at, 8)); }

}  // namespace halvoris
