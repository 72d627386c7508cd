// SHA-256 against the FIPS 180-4 examples, however the bytes arrive.
#include "common/sha256.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace halvoris {
namespace {

struct Vector {
  std::string message;
  const char* digest;
};

// OfAFileAndOfNoFile takes the digest of "abc" by its index, so that entry must stay second.
const Vector kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256, KnownDigestsInOnePieceAndInOddPieces) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.message.size());
    Sha256 whole;
    whole.update(v.message);
    EXPECT_EQ(whole.hexDigest(), v.digest);
    // Sizes below, at and just above the 64-byte block, so that input is held over between calls
    // in different ways. The last piece may be shorter, and for the empty message update is not
    // called at all.
    for (std::size_t piece : {1u, 7u, 63u, 64u, 65u}) {
      Sha256 parts;
      for (std::size_t at = 0; at < v.message.size(); at += piece)
        parts.update(std::string_view(v.message).substr(at, piece));
      EXPECT_EQ(parts.hexDigest(), v.digest) << piece;
    }
  }
}

TEST(Sha256, PaddingEdgesAgreeAcrossPieces) {
  // Padding adds one byte and an 8-byte length: 55 bytes just fill a block (55 + 1 + 8 = 64) and
  // 56 need a second; 119 and 120 do the same one block later.
  for (std::size_t n : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u}) {
    const std::string m(n, 'q');
    Sha256 whole, parts;
    whole.update(m);
    for (char c : m) parts.update(std::string_view(&c, 1));
    const std::string d = whole.hexDigest();
    EXPECT_EQ(d.size(), 64u);
    EXPECT_EQ(parts.hexDigest(), d) << n;
  }
}

TEST(Sha256, OfAFileAndOfNoFile) {
  const std::filesystem::path p = std::filesystem::temp_directory_path() / "halvoris-sha256-test.bin";
  // The temporary stream closes at the end of this statement, so the bytes are written before the
  // file is hashed.
  std::ofstream(p, std::ios::binary) << "abc";
  EXPECT_EQ(sha256OfFile(p.string()), std::optional<std::string>(kVectors[1].digest));
  std::filesystem::remove(p);
  EXPECT_EQ(sha256OfFile(p.string()), std::nullopt);
}

}  // namespace
}  // namespace halvoris
