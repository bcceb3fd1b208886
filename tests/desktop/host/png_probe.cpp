// Reads a PNG file as any reader would and prints what the end-to-end run
// checks: "WIDTH HEIGHT COLOUR-TYPE TRANSPARENT OPAQUE", the last two
// counting pixels with alpha 0 and alpha 255, then for each colour given
// the opaque pixels of exactly that colour. Every chunk's CRC and the zlib
// stream are verified; a broken file prints why and ends 1.
//   png_probe FILE [RRGGBB...]

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Joins four bytes, highest first, as PNG stores its numbers: 00 00 01 00 gives 256. Going through
// uint8_t keeps a byte of 0x80 or more from spreading its sign into the higher bits. at + 3 must
// lie inside bytes.
uint32_t be32(const std::string& bytes, size_t at) {
  return (uint32_t{static_cast<uint8_t>(bytes[at])} << 24) |
         (uint32_t{static_cast<uint8_t>(bytes[at + 1])} << 16) |
         (uint32_t{static_cast<uint8_t>(bytes[at + 2])} << 8) |
         uint32_t{static_cast<uint8_t>(bytes[at + 3])};
}

// Its result is main's exit code, so a caller reports and ends in one step.
int fail(const char* why) {
  std::printf("broken: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return fail("usage: png_probe FILE [RRGGBB...]");
  std::vector<uint32_t> colours;
  for (int i = 2; i < argc; ++i) colours.push_back(std::strtoul(argv[i], nullptr, 16) & 0xFFFFFF);
  std::vector<uint64_t> colour_counts(colours.size(), 0);
  std::ifstream in(argv[1], std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file shorter than eight bytes compares unequal, so it ends here too.
  if (file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return fail("signature");
  uint32_t width = 0, height = 0;
  int colour_type = -1;
  std::string compressed;
  // Length, type and CRC take 12 bytes around a chunk's data, so fewer left cannot hold a chunk.
  for (size_t at = 8; at + 12 <= file.size();) {
    uint32_t length = be32(file, at);
    if (at + 12 + length > file.size()) return fail("chunk length");
    std::string type = file.substr(at + 4, 4);
    const auto* typed = reinterpret_cast<const Bytef*>(file.data() + at + 4);
    // The CRC covers the type and the data but not the length, hence 4 + length.
    if (crc32(0, typed, 4 + length) != be32(file, at + 8 + length)) return fail("crc");
    if (type == "IHDR") {
      width = be32(file, at + 8);
      height = be32(file, at + 12);
      colour_type = static_cast<uint8_t>(file[at + 17]);
    } else if (type == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so they are joined before
      // inflating.
      compressed += file.substr(at + 8, length);
    } else if (type == "IEND") {
      break;
    }
    at += 12 + length;
  }
  // Still -1 if no IHDR was met, which fails here as well.
  if (colour_type != 6) return fail("not RGBA");
  // Each row is a filter byte and four bytes a pixel: 3 by 2 pixels take (12 + 1) * 2 = 26.
  uLongf size = static_cast<uLongf>((4 * width + 1) * height);
  std::string raw(size, '\0');
  // uncompress sets size to what it wrote; a stream that ends early can still return Z_OK, so the
  // size is compared too.
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                 reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()) != Z_OK ||
      size != raw.size()) {
    return fail("image data");
  }
  uint64_t transparent = 0, opaque = 0;
  for (uint32_t y = 0; y < height; ++y) {
    size_t row = static_cast<size_t>(y) * (4 * width + 1);
    // Only with filter 0 are the row's bytes the pixel values themselves.
    if (raw[row] != 0) return fail("filter");
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = row + 1 + 4 * x;
      auto alpha = static_cast<uint8_t>(raw[at + 3]);
      transparent += alpha == 0;
      opaque += alpha == 255;
      if (alpha != 255) continue;
      const uint32_t rgb = (uint32_t{static_cast<uint8_t>(raw[at])} << 16) |
                           (uint32_t{static_cast<uint8_t>(raw[at + 1])} << 8) |
                           static_cast<uint8_t>(raw[at + 2]);
      // No break at a match: a colour given twice gets its full count in both places.
      for (size_t c = 0; c < colours.size(); ++c) colour_counts[c] += rgb == colours[c];
    }
  }
  std::printf("%u %u %d %llu %llu", width, height, colour_type,
              static_cast<unsigned long long>(transparent), static_cast<unsigned long long>(opaque));
  for (uint64_t count : colour_counts)
    std::printf(" %llu", static_cast<unsigned long long>(count));
  std::printf("\n");
  return 0;
}
