/*
 * Checks the path from a downloaded JPEG or PNG to a small palette picture and its stored blob.
 * decode_cover reads the compressed bytes, make_cover_thumbnail starts from raw RGB, and both fill
 * a CoverImage whose pixels are indexes into an RGB565 palette. pack_cover and read_cover turn
 * that image into a fixed-size blob and back, and on_cover_fetched applies the chain to an HTTP
 * result in place. Pictures with flat colours are used where exact cells are compared, since their
 * expected values can be worked out by hand.
 */
#include "music/cover_image.h"

#include <gtest/gtest.h>

#include <set>

#include "test_images.h"

namespace vormelind {
namespace {

using testing::encode_jpeg;
using testing::encode_png;
using testing::Picture;

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kGrey200 = 0xC8C8C8;  // boosted to 207
constexpr uint32_t kGrey50 = 0x323232;   // boosted to 43
// RGB565 keeps the top 5, 6 and 5 bits of the boosted channels. Grey 43 gives 5, 10 and 5, so 5 <<
// 11 | 10 << 5 | 5 = 0x2945; grey 207 gives 25, 51 and 25, which is 0xCE79.
constexpr uint16_t k565Red = 0xF800;
constexpr uint16_t k565Blue = 0x001F;
constexpr uint16_t k565Grey43 = 0x2945;
constexpr uint16_t k565Grey207 = 0xCE79;

// Signature and IHDR of a PNG of the given size: enough for the header query.
std::string png_header(uint32_t width, uint32_t height) {
  // The explicit length of 16 is needed because the literal contains zero bytes: 8 of signature, 4
  // of chunk length and 4 of chunk type.
  std::string out("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (uint32_t v : {width, height}) {
    // PNG stores numbers with the high byte first, so 4097 becomes 00 00 10 01.
    for (int shift = 24; shift >= 0; shift -= 8) out += char(v >> shift);
  }
  out += std::string("\x08\x02\0\0\0", 5);
  out += std::string(4, '\0');  // CRC, not checked by the header query
  return out;
}

std::string decode_error(const std::string& bytes) {
  CoverImage image;
  // The starting text shows up in the comparison if a refusal leaves the error unset.
  std::string error = "untouched";
  EXPECT_FALSE(
      decode_cover(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, &error));
  return error;
}

CoverImage decode(const std::string& bytes) {
  CoverImage image;
  std::string error;
  EXPECT_TRUE(
      decode_cover(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, &error))
      << error;
  return image;
}

CoverImage thumbnail(const Picture& picture) {
  CoverImage image;
  EXPECT_TRUE(make_cover_thumbnail(picture.rgb.data(), picture.width, picture.height, image));
  return image;
}

uint16_t color_at(const CoverImage& image, int x, int y) {
  return image.palette[image.pixels[y * kCoverSide + x]];
}

// The rules each image keeps: at least one colour, unused palette slots zero, and pixel indexes
// below the count. A failed ASSERT leaves this helper, not the test that called it.
void expect_well_formed(const CoverImage& image) {
  ASSERT_GE(image.count, 1);
  ASSERT_LE(image.count, kCoverMaxColors);
  for (size_t i = image.count; i < kCoverMaxColors; ++i) EXPECT_EQ(image.palette[i], 0) << i;
  for (uint8_t index : image.pixels) ASSERT_LT(index, image.count);
}

TEST(CoverDecode, RefusesWithTheDecodersWord) {
  // Seven bytes of no known format. Further down, 4097 x 10 is a small area, so it is the side
  // that is refused, while 1300 x 1200 has acceptable sides but more pixels than the 1200 x 1200
  // accepted in the next test.
  EXPECT_EQ(decode_error("1234567"), "format");
  EXPECT_EQ(decode_error("GIF89a is no cover format"), "format");
  EXPECT_EQ(decode_error(png_header(4097, 10)), "too_large");
  EXPECT_EQ(decode_error(png_header(10, 4097)), "too_large");
  EXPECT_EQ(decode_error(png_header(1300, 1200)), "too_large");

  Picture picture(64, 64, kRed);
  std::string jpeg = encode_jpeg(picture);
  // A frame header with two colour components is no layout JPEG knows.
  std::string two_components = jpeg;
  size_t frame = two_components.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  // Counted from the marker: 2 bytes of marker, 2 of length, 1 of precision, 2 of height and 2 of
  // width put the component count at offset 9. The width changed further down is at offsets 7 and
  // 8.
  two_components[frame + 9] = 2;
  EXPECT_EQ(decode_error(two_components), "format");
  // A Huffman table of 1561 codes before the frame, read by the size query.
  std::string counts_past_256("\xFF\xD8\xFF\xC4\x00\x4B\x00", 7);
  // Sixteen code counts: six of 255 and one of 31 make 1561, and nine are zero. The 56 bytes after
  // them fill the segment to its stated length of 75 = 2 + 1 + 16 + 56.
  counts_past_256 += std::string(6, '\xFF') + '\x1F' + std::string(9 + 56, '\0');
  EXPECT_EQ(decode_error(counts_past_256), "format");
  // A scan decoding with tables nothing filled: refused before the load,
  // after the size query has given its word.
  std::string unfilled_tables = jpeg;
  // Offset 6 from the scan marker holds the table numbers of the first component; 0x33 picks table
  // 3 for both DC and AC.
  unfilled_tables[unfilled_tables.find("\xFF\xDA") + 6] = 0x33;
  EXPECT_EQ(decode_error(unfilled_tables), "decode");
  // Two faults at once show the order of the checks: the size is judged before the tables, so the
  // answer is too_large and not decode.
  std::string wide = unfilled_tables;
  wide[frame + 7] = 0x13;
  wide[frame + 8] = char(0x88);  // 5000
  EXPECT_EQ(decode_error(wide), "too_large");
  // Header intact, scan data cut off.
  EXPECT_EQ(decode_error(jpeg.substr(0, jpeg.find("\xFF\xDA") + 4)), "decode");
  std::string png = encode_png(picture);
  EXPECT_EQ(decode_error(png.substr(0, png.size() / 2)), "decode");
  // An image chunk that claims 2 GB of data it does not have.
  std::string claims_too_much = png_header(40, 30) + std::string("\x7f\xff\xff\x00IDATxyz", 11);
  // Four bytes before the letters IEND begins that chunk's length field, so the tail added here is
  // a complete end chunk.
  EXPECT_EQ(decode_error(claims_too_much + png.substr(png.find("IEND") - 4)), "decode");

  CoverImage image;
  // Null data is refused whatever the length says, and the error pointer may be null too.
  EXPECT_FALSE(decode_cover(nullptr, 100, image, nullptr));
}

TEST(CoverDecode, AcceptsTheLargestPicture) {
  Picture picture(1200, 1200, 0x4080C0);
  picture.fill(0, 600, 1200, 600, 0xE0E0E0);
  CoverImage image = decode(encode_jpeg(picture));
  expect_well_formed(image);
  // Just a lower bound, because JPEG is lossy and may add shades along the edge between the
  // halves.
  EXPECT_GE(image.count, 2);
}

TEST(CoverThumbnail, QuadrantsGiveTheirBoostedColoursSortedByLuma) {
  Picture picture(600, 600);
  picture.fill(0, 0, 300, 300, kRed);
  picture.fill(300, 0, 300, 300, kGrey200);
  picture.fill(0, 300, 300, 300, kGrey50);
  picture.fill(300, 300, 300, 300, kBlue);
  const CoverImage image = decode(encode_png(picture));
  expect_well_formed(image);
  ASSERT_EQ(image.count, 4);
  // Order by luma, dark to bright. With the common weights 0.299 for red and 0.114 for blue, blue
  // is about 29, the dark grey 43, red about 76 and the light grey 207.
  EXPECT_EQ(image.palette[0], k565Blue);
  EXPECT_EQ(image.palette[1], k565Grey43);
  EXPECT_EQ(image.palette[2], k565Red);
  EXPECT_EQ(image.palette[3], k565Grey207);
  // A cell covers 600 / 32 = 18.75 pixels, so cell 16 starts exactly at pixel 300 and no cell
  // mixes two quadrants.
  for (int y = 0; y < kCoverSide; ++y) {
    for (int x = 0; x < kCoverSide; ++x) {
      const uint16_t expected =
          y < 16 ? (x < 16 ? k565Red : k565Grey207) : (x < 16 ? k565Grey43 : k565Blue);
      ASSERT_EQ(color_at(image, x, y), expected) << x << "," << y;
    }
  }
}

TEST(CoverThumbnail, ManyColoursGiveAStablePaletteOfTwelve) {
  Picture picture(600, 600);
  for (int32_t y = 0; y < 600; ++y) {
    for (int32_t x = 0; x < 600; ++x) {
      picture.fill(
          x, y, 1, 1,
          uint32_t(x * 255 / 599) << 16 | uint32_t(y * 255 / 599) << 8 | uint32_t((x + y) % 256));
    }
  }
  const std::string jpeg = encode_jpeg(picture);
  const CoverImage first = decode(jpeg);
  expect_well_formed(first);
  EXPECT_EQ(first.count, kCoverMaxColors);
  // The same bytes must give the same palette and indexes again.
  EXPECT_EQ(decode(jpeg), first);
  std::set<uint16_t> distinct(first.palette.begin(), first.palette.end());
  EXPECT_EQ(distinct.size(), kCoverMaxColors);
}

TEST(CoverThumbnail, LetterboxBarsAreCropped) {
  // 480 x 360 with black bars of 40 rows; the picture between is red above
  // grey below. Without the crop the square would take black rows in.
  Picture picture(480, 360, 0x000000);
  picture.fill(0, 40, 480, 140, kRed);
  picture.fill(0, 180, 480, 140, kGrey200);
  const CoverImage image = thumbnail(picture);
  expect_well_formed(image);
  ASSERT_EQ(image.count, 2);
  // The crop leaves rows 40 to 319, 280 in all. Red fills the first 140 of them, which is 16 of
  // the 32 cell rows.
  for (int y = 0; y < kCoverSide; ++y) {
    for (int x = 0; x < kCoverSide; ++x) {
      ASSERT_EQ(color_at(image, x, y), y < 16 ? k565Red : k565Grey207) << y;
    }
  }
}

TEST(CoverThumbnail, DarkBarsLoseAtMostAQuarterOfEachSide) {
  // Mostly black: the crop stops at 100 rows from the top and the bottom.
  Picture picture(400, 400, 0x000000);
  picture.fill(0, 150, 400, 50, kRed);
  const CoverImage image = thumbnail(picture);
  ASSERT_EQ(image.count, 2);
  // Rows 100 to 299 remain, 6.25 per cell row. Red starts 50 rows in and ends 100 rows in, which
  // gives cell rows 8 to 15.
  for (int y = 0; y < kCoverSide; ++y) {
    EXPECT_EQ(color_at(image, 5, y), y >= 8 && y < 16 ? k565Red : 0x0000) << y;
  }
}

TEST(CoverThumbnail, PillarboxBarsAreCropped) {
  Picture picture(400, 300, 0x101010);
  picture.fill(50, 0, 300, 300, kBlue);
  const CoverImage image = thumbnail(picture);
  ASSERT_EQ(image.count, 1);
  // The bars are dark grey, not pure black, and a single palette entry shows that none of their
  // pixels reached a cell.
  EXPECT_EQ(image.palette[0], k565Blue);
}

TEST(CoverThumbnail, OneColourAndOnePixel) {
  const CoverImage plain = thumbnail(Picture(50, 70, kGrey200));
  EXPECT_EQ(plain.count, 1);
  EXPECT_EQ(plain.palette[0], k565Grey207);
  EXPECT_EQ(plain.pixels, (std::array<uint8_t, kCoverPixels>{}));

  const CoverImage dot = thumbnail(Picture(1, 1, kRed));
  EXPECT_EQ(dot.count, 1);
  EXPECT_EQ(dot.palette[0], k565Red);

  // Fewer source pixels than cells: empty cells copy their source's cell.
  Picture small(2, 2, kRed);
  small.fill(1, 0, 1, 2, kBlue);
  const CoverImage halves = thumbnail(small);
  ASSERT_EQ(halves.count, 2);
  for (int y = 0; y < kCoverSide; ++y) {
    for (int x = 0; x < kCoverSide; ++x) {
      ASSERT_EQ(color_at(halves, x, y), x < 16 ? k565Red : k565Blue);
    }
  }

  CoverImage untouched;
  EXPECT_FALSE(make_cover_thumbnail(nullptr, 4, 4, untouched));
  EXPECT_FALSE(make_cover_thumbnail(small.rgb.data(), 0, 4, untouched));
}

TEST(CoverThumbnail, MeansAlikeInRgb565BecomeOneEntry) {
  // Greys boosted to 200 (512 cells), 203 (511 cells) and 255 (one cell):
  // the cut keeps splitting off the bright cell, leaving boxes whose means
  // 200 and 203 are one colour in RGB565.
  Picture picture(32, 32, 0xC2C2C2);
  // One pixel per cell. 200 and 203 both shift down to 25, 50 and 25, which is 0xCE59, so their
  // entries have to be merged and the indexes of both halves remapped to 0. The bright corner is
  // the last pixel and keeps an entry of its own.
  picture.fill(0, 16, 32, 16, 0xC5C5C5);
  picture.fill(31, 31, 1, 1, 0xFAFAFA);
  const CoverImage image = thumbnail(picture);
  ASSERT_EQ(image.count, 2);
  EXPECT_EQ(image.palette[0], 0xCE59);
  EXPECT_EQ(image.palette[1], 0xFFFF);
  EXPECT_EQ(image.pixels[kCoverPixels - 2], 0);
  EXPECT_EQ(image.pixels[kCoverPixels - 1], 1);
}

TEST(CoverBlob, RoundTripsAndRefusesDamage) {
  Picture picture(64, 64, kRed);
  picture.fill(32, 0, 32, 64, kBlue);
  picture.fill(0, 32, 64, 32, kGrey50);
  const CoverImage image = thumbnail(picture);
  const std::string blob = pack_cover(image);
  ASSERT_EQ(blob.size(), kCoverBlobBytes);
  // The blob is 4 letters, the colour count, 12 palette entries of 2 bytes with the low byte
  // first, and 1024 indexes: 4 + 1 + 24 + 1024 = 1053 bytes, with the indexes starting at offset
  // 29.
  EXPECT_EQ(blob.substr(0, 5), std::string("CVR1\x03", 5));
  EXPECT_EQ(uint8_t(blob[5]) | uint8_t(blob[6]) << 8, image.palette[0]);
  EXPECT_TRUE(is_cover_blob(blob));
  CoverImage back;
  ASSERT_TRUE(read_cover(blob, back));
  EXPECT_EQ(back, image);

  const CoverImage before = back;
  // True when read_cover refuses; it also checks that the refusal left the output image unchanged.
  auto refused = [&](const std::string& bytes) {
    CoverImage out = before;
    bool ok = read_cover(bytes, out);
    EXPECT_EQ(out, before);
    return !ok;
  };
  EXPECT_TRUE(refused(blob.substr(0, 1052)));
  EXPECT_TRUE(refused(blob + "x"));
  std::string bad = blob;
  bad[0] = 'X';
  EXPECT_TRUE(refused(bad));
  // Counts of 0 and 13 lie just outside 1 to 12. is_cover_blob does not look at the count, so
  // read_cover has to.
  for (char count : {'\0', '\x0d'}) {
    bad = blob;
    bad[4] = count;
    EXPECT_TRUE(is_cover_blob(bad));
    EXPECT_TRUE(refused(bad)) << int(count);
  }
  bad = blob;
  bad[29 + 1023] = 3;  // index equal to the count
  EXPECT_TRUE(refused(bad));
}

TEST(CoverFetched, TurnsTheDownloadIntoTheBlob) {
  HaHttpResult result{200, encode_jpeg(Picture(300, 300, kRed)), ""};
  on_cover_fetched(result);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(is_cover_blob(result.body));
  CoverImage image;
  EXPECT_TRUE(read_cover(result.body, image));
  // The download's buffer must be given up, not just shortened, or each cached cover would hold on
  // to the size of its JPEG.
  EXPECT_LT(result.body.capacity(), 2 * kCoverBlobBytes);

  // A failed decode keeps the HTTP status, empties the body, releases its 50000 bytes and reports
  // the decoder's word.
  HaHttpResult broken{200, std::string(50000, 'x'), ""};
  on_cover_fetched(broken);
  EXPECT_EQ(broken.status, 200);
  EXPECT_EQ(broken.body, "");
  EXPECT_EQ(broken.error, "format");
  EXPECT_LT(broken.body.capacity(), 100u);

  // An answer other than 200 passes through untouched, so its text is never taken for a picture.
  HaHttpResult missing{404, "not found", ""};
  on_cover_fetched(missing);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "not found");
  EXPECT_EQ(missing.error, "");
}

}  // namespace
}  // namespace vormelind
