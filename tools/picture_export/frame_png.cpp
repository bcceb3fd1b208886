/*
 * Decodes one frame into palette indices, turns them into 16-bit colours and writes those as a
 * PNG. An index past the end of the palette becomes 0, and a failed decode returns before anything
 * is written.
 */
#include "tools/picture_export/frame_png.h"

#include <vector>

#include "character/drawing/sprite_codec.h"
#include "platform/png_writer.h"

namespace vormelind {

bool write_frame_png(const CharacterDef& def, uint16_t frame, const std::string& path) {
  const size_t pixel_count = size_t{def.width} * def.height;
  std::vector<uint8_t> indices(pixel_count);
  if (!decode_frame(def, frame, indices.data())) return false;
  std::vector<uint16_t> pixels(pixel_count);
  for (size_t i = 0; i < pixel_count; ++i) {
    const uint8_t index = indices[i];
    if (index == 0) {
      pixels[i] = kExportBackground;
    } else {
      pixels[i] = index < def.palette.size() ? def.palette[index] : 0;
    }
  }
  return sim::write_png_file(path, pixels, def.width, def.height);
}

}  // namespace vormelind
