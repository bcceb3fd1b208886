/*
 * Checks SHA-256 in two ways: sha256_hex against known digests, and the incremental Sha256 object
 * against itself when the same bytes arrive in pieces of different sizes. The second test shows
 * only that the splitting doesn't matter; the first is what ties the result to the standard.
 */
#include "core/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace vormelind {
namespace {

// FIPS 180-4 example messages, plus lengths around the padding boundaries
// (55 bytes still fit the length in one block, 56 do not; 64 is one full block).
TEST(Sha256, KnownDigests) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sha256_hex(c.message), c.digest) << c.message.size() << " bytes";
  }
}

TEST(Sha256, PiecesGiveTheSameDigestAsOneUpdate) {
  std::string message;
  // Each value is cut to one byte, and as 7 is odd the pattern repeats only after 256 bytes, so
  // lost or swapped pieces would alter the input.
  for (int i = 0; i < 300; ++i) message.push_back(static_cast<char>(i * 7));
  Sha256::Digest whole;
  {
    Sha256 hash;
    hash.update(message);
    whole = hash.finish();
  }
  for (size_t piece : {1u, 3u, 55u, 64u, 65u, 127u}) {
    Sha256 hash;
    for (size_t at = 0; at < message.size(); at += piece) {
      // substr clips the last piece to what is left: 300 bytes in pieces of 127 arrive as 127, 127
      // and 46.
      hash.update(std::string_view(message).substr(at, piece));
    }
    EXPECT_EQ(hash.finish(), whole) << "pieces of " << piece;
  }
}

}  // namespace
}  // namespace vormelind
