#pragma once

#include <cstdint>
#include <string>

#include "character/character_def.h"

namespace vormelind {

// Shown where a frame is transparent (index 0) in exported pictures.
inline constexpr uint16_t kExportBackground = 0xC618;  // light grey

// Writes one frame of the character as an RGB PNG at its own size; false
// for a frame id out of range or a file that could not be written.
bool write_frame_png(const CharacterDef& def, uint16_t frame, const std::string& path);

}  // namespace vormelind
