#include <zlib.h>

#include <utility>

#include "platform/png_writer.h"

namespace sim {

bool pack_png_deflate(const std::vector<uint8_t>& scanlines, std::vector<uint8_t>& zlib) {
  uLongf packed_size = compressBound(static_cast<uLong>(scanlines.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, scanlines.data(), static_cast<uLong>(scanlines.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    return false;
  }
  packed.resize(packed_size);
  zlib = std::move(packed);
  return true;
}

}  // namespace sim
