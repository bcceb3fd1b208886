// libFuzzer entry: any bytes as a packed sprite picture. The first two bytes
// give the pixel count; the decoders must fill exactly that many pixels and
// read nothing beyond the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "character/drawing/sprite_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vormelind;
  if (size < 2) return 0;
  const size_t pixel_count = static_cast<size_t>(data[0]) << 8 | data[1];
  data += 2;
  size -= 2;
  // Exactly sized, so that the address sanitizer sees any write past the end.
  std::vector<uint8_t> out(pixel_count);
  if (decode_rle_indices(data, size, pixel_count, out.data()) > pixel_count) std::abort();
  decode_raw4_indices(data, size, pixel_count, out.data());
  decode_raw8_indices(data, size, pixel_count, out.data());
  return 0;
}
