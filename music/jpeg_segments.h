#pragma once

#include <cstddef>
#include <cstdint>

namespace vormelind {

// Whether stb_image's JPEG reader can be handed these bytes. It trusts the
// lengths and counts it reads (a Huffman table of more than 256 codes is
// written past its arrays, a skipped segment moves past the data's end, a
// scan may use a table nothing filled), so the segments are walked first as
// that reader walks them. The header is what its size query reads, the
// segments before the frame; the image is the frame and all after it, read
// only when the image is loaded. Bytes that are no JPEG are `Sound`: the
// reader stops at their first marker.
enum class JpegSegments { Sound, BadHeader, BadImage };

JpegSegments check_jpeg_segments(const uint8_t* bytes, size_t size);

}  // namespace vormelind
