/*
 * Writes frame 0 of the default character as a PNG, reads it back with stb_image and compares each
 * pixel with the colour its palette index should give. Two more calls, one with a frame number
 * past the last and one with a path in a missing folder, must return false.
 */
#include "tools/picture_export/frame_png.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "character/character_registry.h"
#include "character/drawing/sprite_codec.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace vormelind {
namespace {

TEST(PictureExport, FrameDecodesBackToItsColours) {
  const CharacterDef& def = default_character();
  const auto path = (std::filesystem::temp_directory_path() / "quillop_frame_test.png").string();
  ASSERT_TRUE(write_frame_png(def, 0, path));

  int width = 0, height = 0, channels = 0;
  // The last argument asks for three bytes per pixel whatever the file holds, while channels still
  // reports the file's own count.
  stbi_uc* rgb = stbi_load(path.c_str(), &width, &height, &channels, 3);
  std::filesystem::remove(path);
  ASSERT_NE(rgb, nullptr) << stbi_failure_reason();
  EXPECT_EQ(width, def.width);
  EXPECT_EQ(height, def.height);
  EXPECT_EQ(channels, 3);

  std::vector<uint8_t> indices(size_t{def.width} * def.height);
  ASSERT_TRUE(decode_frame(def, 0, indices.data()));
  int drawn = 0;
  for (size_t i = 0; i < indices.size(); ++i) {
    const uint16_t c = indices[i] == 0 ? kExportBackground : def.palette[indices[i]];
    const uint8_t r5 = c >> 11, g6 = (c >> 5) & 0x3F, b5 = c & 0x1F;
    // Widening repeats the top bits in the low ones so that full scale stays full: r5 = 31 gives
    // 248 | 7 = 255.
    ASSERT_EQ(rgb[3 * i], (r5 << 3) | (r5 >> 2)) << i;
    ASSERT_EQ(rgb[3 * i + 1], (g6 << 2) | (g6 >> 4)) << i;
    ASSERT_EQ(rgb[3 * i + 2], (b5 << 3) | (b5 >> 2)) << i;
    drawn += indices[i] != 0;
  }
  stbi_image_free(rgb);
  // A blank frame would pass the loop with nothing but background.
  EXPECT_GT(drawn, 0);
}

TEST(PictureExport, RefusesFramesOutOfRangeAndBadPaths) {
  const CharacterDef& def = default_character();
  const auto dir = std::filesystem::temp_directory_path();
  EXPECT_FALSE(write_frame_png(def, def.frames.size(), (dir / "quillop_none.png").string()));
  EXPECT_FALSE(std::filesystem::exists(dir / "quillop_none.png"));
  EXPECT_FALSE(write_frame_png(def, 0, (dir / "quillop_missing_dir" / "x.png").string()));
}

}  // namespace
}  // namespace vormelind
