/*
 * Compresses PNG scanlines with zlib, keeping one deflate stream that is reset for each picture
 * instead of set up again. If the setup failed, every pack returns false.
 */
#include <zlib.h>

#include <utility>

#include "platform/png_writer.h"

namespace sim {

struct PngDeflater::Stream {
  z_stream z{};
  bool ready = false;
};

PngDeflater::PngDeflater() : stream_(std::make_unique<Stream>()) {
  stream_->ready = deflateInit(&stream_->z, Z_DEFAULT_COMPRESSION) == Z_OK;
}

PngDeflater::~PngDeflater() {
  if (stream_->ready) deflateEnd(&stream_->z);
}

bool PngDeflater::pack(const std::vector<uint8_t>& scanlines, std::vector<uint8_t>& zlib) {
  z_stream& z = stream_->z;
  if (!stream_->ready || deflateReset(&z) != Z_OK) return false;
  // The encoder keeps a picture's bytes far below 4 GB, so they fit uInt.
  std::vector<uint8_t> packed(deflateBound(&z, static_cast<uLong>(scanlines.size())));
  z.next_in = const_cast<Bytef*>(scanlines.data());
  z.avail_in = static_cast<uInt>(scanlines.size());
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  // deflateBound sized the buffer for the worst case, so a single call can finish the stream; the
  // caller's vector is replaced only after that.
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) return false;
  packed.resize(z.total_out);
  zlib = std::move(packed);
  return true;
}

// The returned function holds this pointer, so the deflater must outlive it.
PngPacker PngDeflater::packer() {
  return [this](const std::vector<uint8_t>& scanlines, std::vector<uint8_t>& zlib) {
    return pack(scanlines, zlib);
  };
}

bool pack_png_deflate(const std::vector<uint8_t>& scanlines, std::vector<uint8_t>& zlib) {
  PngDeflater deflater;
  return deflater.pack(scanlines, zlib);
}

}  // namespace sim
