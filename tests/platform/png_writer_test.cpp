/*
 * Checks the PNG encoder from the inside out. chunks_of() splits a file and verifies its
 * checksums, inflate_all() unpacks the picture data with zlib, and stb_image decodes the whole as
 * a second, independent reader. RGB565 pictures become 8-bit RGB and ARGB8888 ones RGBA. The
 * remaining tests cover refused sizes and the functions that write to disk.
 */
#include "platform/png_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace sim {
namespace {

struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
  // The checksum as stored in the file, kept so that a test can compare it with a known value.
  uint32_t crc = 0;
};

// PNG stores numbers high byte first, so 0, 0, 0, 3 is 3. The first byte is made unsigned before
// the shift because a value of 0x80 or more would not fit an int after it.
uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Splits a PNG into its chunks, checking each CRC with zlib's.
std::vector<Chunk> chunks_of(const std::vector<uint8_t>& png) {
  std::vector<Chunk> chunks;
  // Chunks begin after the 8-byte signature, which is skipped here without a check.
  size_t at = 8;
  // 12 bytes is the smallest chunk: length, type and checksum around no data, as in IEND.
  while (at + 12 <= png.size()) {
    uint32_t length = be32(&png[at]);
    Chunk c;
    c.type.assign(png.begin() + at + 4, png.begin() + at + 8);
    c.data.assign(png.begin() + at + 8, png.begin() + at + 8 + length);
    c.crc = be32(&png[at + 8 + length]);
    // The checksum covers the 4 type bytes and the data, but not the length field.
    EXPECT_EQ(c.crc, crc32(0, &png[at + 4], length + 4)) << c.type;
    chunks.push_back(c);
    at += 12 + length;
  }
  // Holds only if the last chunk ends exactly at the end of the file, with nothing left over.
  EXPECT_EQ(at, png.size());
  return chunks;
}

std::vector<uint8_t> inflate_all(const std::vector<uint8_t>& stream, size_t expected) {
  // One byte of room beyond the expected size lets a stream that is a byte too long show up as a
  // wrong size. A still longer one fails in uncompress().
  std::vector<uint8_t> raw(expected + 1);
  uLongf size = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &size, stream.data(), stream.size()), Z_OK);
  raw.resize(size);
  return raw;
}

TEST(PngWriter, Rgb565WidensChannelsAndDecodes) {
  const std::vector<uint16_t> pixels = {0xFFFF, 0xF800, 0x07E0, 0x001F, 0x8410, 0x0000};
  std::vector<uint8_t> png;
  ASSERT_TRUE(encode_png_rgb565(pixels, 3, 2, png));
  auto chunks = chunks_of(png);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  // Width 3, height 2, 8 bits a channel and colour type 2 for RGB, then zeros for compression,
  // filter and interlace.
  EXPECT_EQ(chunks[0].data, (std::vector<uint8_t>{0, 0, 0, 3, 0, 0, 0, 2, 8, 2, 0, 0, 0}));
  EXPECT_EQ(chunks[1].type, "IDAT");
  // Two rows of a filter byte and three RGB pixels: 2 * (1 + 9) = 20. In 0x8410 red and blue are
  // 16 of 31 and become 132, while green is 32 of 63 and becomes 130. A plain shift would give 128
  // and never reach 255 for white.
  EXPECT_EQ(inflate_all(chunks[1].data, 20),
            (std::vector<uint8_t>{0, 255, 255, 255, 255, 0, 0, 0, 255, 0,
                                  0, 0, 0, 255, 132, 130, 132, 0, 0, 0}));
  EXPECT_EQ(chunks[2].type, "IEND");
  // IEND has no data, so its checksum is the same in every PNG.
  EXPECT_EQ(chunks[2].crc, 0xAE426082u);

  int w = 0, h = 0, n = 0;
  stbi_uc* decoded = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 3);
  ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(decoded[3], 255);  // second pixel is pure red
  EXPECT_EQ(decoded[4], 0);
  stbi_image_free(decoded);
}

// Stored or packed, the same straight colours and alpha come back.
TEST(PngWriter, Argb8888KeepsStraightAlpha) {
  const std::vector<uint32_t> pixels = {0x80FF0000, 0x00000000, 0xFF123456, 0x40ABCDEF};
  // Without a packer the data goes into stored blocks; the second round compresses it.
  for (PngPacker pack : {PngPacker{nullptr}, PngPacker{pack_png_deflate}}) {
    std::vector<uint8_t> png;
    ASSERT_TRUE(encode_png_argb8888(pixels, 2, 2, png, pack));
    int w = 0, h = 0, n = 0;
    stbi_uc* decoded =
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 4);
    ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
    EXPECT_EQ(n, 4);
    // Alpha moves from the top byte to the end of each pixel. 0x80FF0000 comes back as 255, 0, 0,
    // 128; with premultiplied colours its red would be 128.
    const std::vector<uint8_t> expected = {255, 0, 0, 128, 0, 0, 0, 0,
                                           0x12, 0x34, 0x56, 255, 0xAB, 0xCD, 0xEF, 0x40};
    EXPECT_EQ(std::vector<uint8_t>(decoded, decoded + 16), expected);
    stbi_image_free(decoded);
  }
}

// Raw data of 65535 bytes fits one stored block; 65536 needs a second one.
TEST(PngWriter, StoredBlocksSplitAt65535Bytes) {
  struct Case {
    int32_t width, height;
    // A flag, 1 in the last block and 0 if more follow, then the length low byte first and its
    // complement. FF FF 00 00 is 65535 in both cases, so only the flag tells them apart.
    std::vector<uint8_t> first_block_header;
  };
  const Case cases[] = {
      {28, 771, {1, 0xFF, 0xFF, 0x00, 0x00}},  // 771 rows of 85 bytes
      {21, 1024, {0, 0xFF, 0xFF, 0x00, 0x00}},  // 1024 rows of 64 bytes
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> pixels(static_cast<size_t>(c.width) * c.height, 0x1234);
    std::vector<uint8_t> png;
    ASSERT_TRUE(encode_png_rgb565(pixels, c.width, c.height, png));
    auto chunks = chunks_of(png);
    const std::vector<uint8_t>& idat = chunks[1].data;
    // The two bytes of the zlib header come first, so the first block header starts at index 2.
    EXPECT_EQ(idat[0], 0x78);
    EXPECT_EQ(idat[1], 0x01);
    EXPECT_EQ(std::vector<uint8_t>(idat.begin() + 2, idat.begin() + 7), c.first_block_header);
    size_t raw_size = static_cast<size_t>(c.width * 3 + 1) * c.height;
    EXPECT_EQ(inflate_all(idat, raw_size).size(), raw_size);
    int w = 0, h = 0, n = 0;
    stbi_uc* decoded = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 3);
    ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
    EXPECT_EQ(h, c.height);
    stbi_image_free(decoded);
  }
  std::vector<uint16_t> one(16384, 0);
  std::vector<uint8_t> png;
  ASSERT_TRUE(encode_png_rgb565(one, 1, 16384, png));  // 65536 bytes of 2-byte rows
  // 2 bytes of zlib header, 5 of block header and 65535 of data put the second block's flag at
  // index 65542.
  EXPECT_EQ(chunks_of(png)[1].data[65535 + 7], 1);     // the final 1-byte block
}

TEST(PngWriter, RefusesEmptyOrShortPictures) {
  const std::vector<uint16_t> pixels(4, 0);
  const std::vector<uint32_t> argb(4, 0);
  // A marker value: a refused call must leave the caller's buffer alone.
  std::vector<uint8_t> png = {42};
  EXPECT_FALSE(encode_png_rgb565(pixels, 0, 4, png));
  EXPECT_FALSE(encode_png_rgb565(pixels, 4, 0, png));
  // The product of the two is 4 and matches the pixel count, so each side's sign has to be
  // checked, not just the product.
  EXPECT_FALSE(encode_png_rgb565(pixels, -1, -4, png));
  EXPECT_FALSE(encode_png_rgb565(pixels, 3, 2, png));  // needs 6 pixels
  EXPECT_FALSE(encode_png_argb8888(argb, 0, 1, png));
  // 65536 * 65536 is 2 to the 32nd, which wraps to 0 in 32 bits and would then look small enough
  // for four pixels.
  EXPECT_FALSE(encode_png_argb8888(argb, 65536, 65536, png));
  EXPECT_EQ(png, std::vector<uint8_t>{42});
  // The picture is refused before the file is created, so no empty file stays behind.
  EXPECT_FALSE(write_png_file("/tmp/never-written.png", pixels, 0, 0));
  EXPECT_FALSE(std::filesystem::exists("/tmp/never-written.png"));
}

TEST(PngWriter, WritesFiles) {
  char pattern[] = "/tmp/quillop-png-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string folder = pattern;
  const std::vector<uint16_t> pixels(4, 0xF800);
  const std::vector<uint32_t> argb(4, 0xFF00FF00);
  ASSERT_TRUE(write_png_file(folder + "/a.png", pixels, 2, 2));
  ASSERT_TRUE(write_png_argb8888_file(folder + "/b.png", argb, 2, 2));
  int w = 0, h = 0, n = 0;
  stbi_uc* decoded = stbi_load((folder + "/b.png").c_str(), &w, &h, &n, 4);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded[1], 255);
  stbi_image_free(decoded);
  // Reads the header only, which is enough to see that the file is a PNG.
  EXPECT_TRUE(stbi_info((folder + "/a.png").c_str(), &w, &h, &n));
  // A missing parent folder is not created; the write fails.
  EXPECT_FALSE(write_png_file(folder + "/missing/a.png", pixels, 2, 2));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace sim
