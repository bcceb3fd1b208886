// Reads a PNG file as any reader would and prints what the end-to-end run
// checks: "WIDTH HEIGHT COLOUR-TYPE TRANSPARENT OPAQUE", the last two
// counting pixels with alpha 0 and alpha 255. Every chunk's CRC and the
// zlib stream are verified; a broken file prints why and ends 1.
//   png_probe FILE

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

uint32_t be32(const std::string& bytes, size_t at) {
  return (uint32_t{static_cast<uint8_t>(bytes[at])} << 24) |
         (uint32_t{static_cast<uint8_t>(bytes[at + 1])} << 16) |
         (uint32_t{static_cast<uint8_t>(bytes[at + 2])} << 8) |
         uint32_t{static_cast<uint8_t>(bytes[at + 3])};
}

int fail(const char* why) {
  std::printf("broken: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: png_probe FILE");
  std::ifstream in(argv[1], std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return fail("signature");
  uint32_t width = 0, height = 0;
  int colour_type = -1;
  std::string compressed;
  for (size_t at = 8; at + 12 <= file.size();) {
    uint32_t length = be32(file, at);
    if (at + 12 + length > file.size()) return fail("chunk length");
    std::string type = file.substr(at + 4, 4);
    const auto* typed = reinterpret_cast<const Bytef*>(file.data() + at + 4);
    if (crc32(0, typed, 4 + length) != be32(file, at + 8 + length)) return fail("crc");
    if (type == "IHDR") {
      width = be32(file, at + 8);
      height = be32(file, at + 12);
      colour_type = static_cast<uint8_t>(file[at + 17]);
    } else if (type == "IDAT") {
      compressed += file.substr(at + 8, length);
    } else if (type == "IEND") {
      break;
    }
    at += 12 + length;
  }
  if (colour_type != 6) return fail("not RGBA");
  uLongf size = static_cast<uLongf>((4 * width + 1) * height);
  std::string raw(size, '\0');
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                 reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()) != Z_OK ||
      size != raw.size()) {
    return fail("image data");
  }
  uint64_t transparent = 0, opaque = 0;
  for (uint32_t y = 0; y < height; ++y) {
    size_t row = static_cast<size_t>(y) * (4 * width + 1);
    if (raw[row] != 0) return fail("filter");
    for (uint32_t x = 0; x < width; ++x) {
      auto alpha = static_cast<uint8_t>(raw[row + 1 + 4 * x + 3]);
      transparent += alpha == 0;
      opaque += alpha == 255;
    }
  }
  std::printf("%u %u %d %llu %llu\n", width, height, colour_type,
              static_cast<unsigned long long>(transparent), static_cast<unsigned long long>(opaque));
  return 0;
}
