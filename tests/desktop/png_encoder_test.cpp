/*
 * Tests encode_png at two levels: the exact bytes for one pixel, and a round trip through zlib for
 * a 3 by 2 image. Both split the file with chunks_of, which checks framing and CRCs on the way,
 * before the IDAT data is compared. Pixels go in as 0xAARRGGBB words and must come out as R, G, B,
 * A bytes, each row led by a zero filter byte.
 */
#include "desktop/web/png_encoder.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

namespace tavik {
namespace {

// Takes ints because a value such as 0x89 in braces would be a narrowing error for a signed char.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

uint32_t be32(const std::string& s, size_t at) {
  // Going through uint8_t first keeps a byte of 0x80 or more from being sign-extended over the
  // higher ones.
  return (uint32_t{static_cast<uint8_t>(s[at])} << 24) |
         (uint32_t{static_cast<uint8_t>(s[at + 1])} << 16) |
         (uint32_t{static_cast<uint8_t>(s[at + 2])} << 8) | static_cast<uint8_t>(s[at + 3]);
}

struct Chunk {
  std::string type;
  std::string data;
};

// Splits the file into chunks and checks each CRC with zlib's own.
std::vector<Chunk> chunks_of(const std::string& png) {
  std::vector<Chunk> chunks;
  size_t at = 8;
  // Even an empty chunk takes 12 bytes: length, type and CRC. The length counts the data alone;
  // the CRC covers type and data.
  while (at + 12 <= png.size()) {
    uint32_t length = be32(png, at);
    Chunk c{png.substr(at + 4, 4), png.substr(at + 8, length)};
    std::string typed = png.substr(at + 4, 4 + length);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size());
    EXPECT_EQ(be32(png, at + 8 + length), crc) << c.type;
    chunks.push_back(c);
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size());
  return chunks;
}

TEST(PngEncoderTest, OnePixelGivesTheExactFile) {
  uint32_t pixel = 0x80FF0000;
  std::string png = encode_png(&pixel, 1, 1);
  EXPECT_EQ(png.substr(0, 8), bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}));
  std::vector<Chunk> chunks = chunks_of(png);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  EXPECT_EQ(chunks[0].data, bytes({0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0}));
  EXPECT_EQ(chunks[1].type, "IDAT");
  std::string data = bytes({0x00, 0xFF, 0x00, 0x00, 0x80});
  uLong adler = adler32(1, reinterpret_cast<const Bytef*>(data.data()), data.size());
  // A zlib header, then one final stored block: length 5 as 05 00, its complement FA FF, the data,
  // and the Adler-32 high byte first.
  std::string stream = bytes({0x78, 0x01, 0x01, 0x05, 0x00, 0xFA, 0xFF}) + data;
  stream += bytes({static_cast<int>(adler >> 24), static_cast<int>((adler >> 16) & 0xFF),
                   static_cast<int>((adler >> 8) & 0xFF), static_cast<int>(adler & 0xFF)});
  EXPECT_EQ(chunks[1].data, stream);
  EXPECT_EQ(chunks[2].type, "IEND");
  EXPECT_TRUE(chunks[2].data.empty());
  // 8 signature + 3 * 12 framing + 13 IHDR + 16 IDAT = 73.
  EXPECT_EQ(png.size(), 5u + 5 + 63);
}

// zlib itself reads the stream back: straight colours, transparent as zeros.
TEST(PngEncoderTest, ZlibReadsTheImageBack) {
  std::vector<uint32_t> pixels = {0x00000000, 0x80FF8000, 0xFF010203, 0x7F00FF00, 0, 0xFFFFFFFF};
  std::string png = encode_png(pixels.data(), 3, 2);
  std::string stream = chunks_of(png)[1].data;
  std::string raw(2 * (3 * 4 + 1), '\0');
  uLongf raw_size = raw.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &raw_size,
                       reinterpret_cast<const Bytef*>(stream.data()), stream.size()),
            Z_OK);
  EXPECT_EQ(raw_size, raw.size());
  EXPECT_EQ(raw, bytes({0, 0, 0, 0, 0, 0xFF, 0x80, 0x00, 0x80, 0x01, 0x02, 0x03, 0xFF,
                        0, 0x00, 0xFF, 0x00, 0x7F, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(PngEncoderTest, NoPictureGivesNothing) {
  uint32_t pixel = 0;
  EXPECT_TRUE(encode_png(&pixel, 0, 1).empty());
  EXPECT_TRUE(encode_png(nullptr, 1, 1).empty());
}

}  // namespace
}  // namespace tavik
