// character_assets: the settings page's pictures of a built-in character,
// made from its compiled-in definition.
//
//   character_assets ID OUT_DIR
//
// writes OUT_DIR/ID.png (preview), ID-sprite.png (sheet of kSheetFrames
// frames side by side), ID-acc.png (accessory strip) and ID.json (the sprite
// description the page animates the preview with).

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "character/character_registry.h"
#include "character/drawing/sprite_codec.h"
#include "core/accessory.h"
#include "core/json.h"
#include "core/mood_words.h"
#include "platform/png_writer.h"

namespace {

using namespace vormelind;

// Limits how many different frames are placed and also fixes the sheet's width. The description
// gives this number as its frame count, so the sheet keeps this width even when fewer frames are
// used.
constexpr int kSheetFrames = 34;
constexpr int kStripWidth = 173;
constexpr int kStripHeight = 25;
// One bit per mood. The type has room for eight moods; more would need a wider one.
constexpr uint8_t kAllMoods = (1u << kMoodCount) - 1;

// Straight-alpha 0xAARRGGBB pixels of one picture.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// Widens each channel by repeating its top bits in the low ones, so full stays full: 31 becomes
// 248 | 7 = 255, where a plain shift would stop at 248. A red of 16 becomes 128 | 4 = 132.
uint32_t argb_from_rgb565(uint16_t colour) {
  uint32_t red = (colour >> 11) & 0x1F;
  uint32_t green = (colour >> 5) & 0x3F;
  uint32_t blue = colour & 0x1F;
  red = (red << 3) | (red >> 2);
  green = (green << 2) | (green >> 4);
  blue = (blue << 3) | (blue >> 2);
  return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

// Index 0 is transparent; indices beyond the palette are too.
Picture picture_from_indices(const std::vector<uint8_t>& indices, int width, int height,
                             std::span<const uint16_t> palette) {
  // All pixels start as 0, fully transparent, so the loop only has to write the visible ones.
  Picture picture{width, height, std::vector<uint32_t>(indices.size(), 0)};
  for (size_t i = 0; i < indices.size(); ++i) {
    uint8_t index = indices[i];
    if (index != 0 && index < palette.size()) picture.pixels[i] = argb_from_rgb565(palette[index]);
  }
  return picture;
}

// The index buffer is sized to one byte per pixel first, because decode_frame gets a bare pointer.
// The frame number is passed on unchecked.
Picture frame_picture(const CharacterDef& def, uint16_t frame) {
  std::vector<uint8_t> indices(size_t{def.width} * def.height);
  decode_frame(def, frame, indices.data());
  return picture_from_indices(indices, def.width, def.height, def.palette);
}

// Copies pixels without blending, so transparent source pixels also replace what was there. Parts
// outside the target are cut off.
void blit(const Picture& source, Picture& target, int x0, int y0) {
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x) {
      int tx = x0 + x;
      int ty = y0 + y;
      if (tx < 0 || ty < 0 || tx >= target.width || ty >= target.height) continue;
      target.pixels[size_t(ty) * target.width + tx] = source.pixels[size_t(y) * source.width + x];
    }
  }
}

// The pictures ship inside the program, so their image stream is packed hard.
bool pack_best(const std::vector<uint8_t>& scanlines, std::vector<uint8_t>& zlib) {
  // compressBound gives the worst-case size, so the buffer is large enough even for data that does
  // not shrink. compress2 then stores the real length in packed_size, and the second resize cuts
  // off the unused tail.
  uLongf packed_size = compressBound(scanlines.size());
  zlib.resize(packed_size);
  if (compress2(zlib.data(), &packed_size, scanlines.data(), scanlines.size(), 9) != Z_OK) {
    return false;
  }
  zlib.resize(packed_size);
  return true;
}

bool write_png(const std::string& path, const Picture& picture) {
  std::vector<uint8_t> png;
  if (!sim::encode_png_argb8888(picture.pixels, picture.width, picture.height, png, pack_best)) {
    return false;
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  // A stream that failed to open stays failed, so this one test also covers a path that cannot be
  // opened.
  return bool(out);
}

// The frames of the sheet: each mood's base clip, then its idle clips, then
// the other clips in table order, each only when all its frames fit. Gives
// the sheet place of each frame id, -1 for frames left out.
std::vector<int> choose_sheet_frames(const CharacterDef& def, std::vector<uint16_t>& sheet) {
  // slot and sheet mirror each other: for a placed frame f, sheet[slot[f]] is f. The sheet has to
  // come in empty.
  std::vector<int> slot(def.frames.size(), -1);
  // Takes a clip whole or not at all. New frames are first collected and only entered after every
  // check has passed, so a refused clip leaves slot and sheet untouched.
  auto take_clip = [&](uint16_t clip) {
    if (clip >= def.clips.size()) return;
    const ClipDef& c = def.clips[clip];
    std::vector<uint16_t> fresh;
    for (uint16_t i = 0; i < c.frames.size(); ++i) {
      uint16_t frame = c.frames[i];
      if (frame >= def.frames.size()) return;
      // The search in fresh is needed because slot is not written until the end; without it a clip
      // that repeats a frame would place it twice.
      if (slot[frame] < 0 && std::find(fresh.begin(), fresh.end(), frame) == fresh.end()) {
        fresh.push_back(frame);
      }
    }
    // Only new frames count. With 30 places used, a clip of six frames that shares two with the
    // sheet still fits (30 + 4 = 34); with five new frames it is refused.
    if (sheet.size() + fresh.size() > size_t{kSheetFrames}) return;
    for (uint16_t frame : fresh) {
      slot[frame] = int(sheet.size());
      sheet.push_back(frame);
    }
  };
  // The order of these passes is the priority: earlier clips get the places when the sheet runs
  // full.
  for (int mood = 0; mood < kMoodCount; ++mood) take_clip(def.moods[mood].base_clip);
  // A base clip too long for the sheet still shows its first frame.
  for (int mood = 0; mood < kMoodCount; ++mood) {
    uint16_t clip = def.moods[mood].base_clip;
    if (clip >= def.clips.size() || def.clips[clip].frames.size() == 0) continue;
    uint16_t first = def.clips[clip].frames[0];
    if (first < def.frames.size() && slot[first] < 0 && sheet.size() < size_t{kSheetFrames}) {
      slot[first] = int(sheet.size());
      sheet.push_back(first);
    }
  }
  for (int mood = 0; mood < kMoodCount; ++mood) {
    const MoodRow& row = def.moods[mood];
    for (uint8_t i = 0; i < row.idle_slots.size(); ++i) take_clip(row.idle_slots[i].clip);
  }
  // Clips taken before are offered again here without harm: they have no new frames and add
  // nothing.
  for (uint16_t clip = 0; clip < def.clips.size(); ++clip) take_clip(clip);
  return slot;
}

// A clip as sheet indices; false when one of its frames is not on the sheet.
bool clip_on_sheet(const CharacterDef& def, uint16_t clip, const std::vector<int>& slot,
                   Json& frames) {
  // On a false result frames may hold part of the clip, so the caller must not use it. A clip
  // without frames counts as not on the sheet.
  if (clip >= def.clips.size()) return false;
  const ClipDef& c = def.clips[clip];
  frames = Json::array();
  for (uint16_t i = 0; i < c.frames.size(); ++i) {
    if (c.frames[i] >= def.frames.size() || slot[c.frames[i]] < 0) return false;
    frames.push_back(slot[c.frames[i]]);
  }
  return c.frames.size() > 0;
}

// The name links the two parts of the description: moods refer to animations by it, so both sides
// must build it here.
std::string clip_name(uint16_t clip) { return "clip_" + std::to_string(clip); }

// Returns the animations by clip name and fills moods with entries that refer to them. Only clips
// named by a mood, as base or idle clip, get an animation. slot must come from choose_sheet_frames
// for the same character.
Json animations_and_moods(const CharacterDef& def, const std::vector<int>& slot, Json& moods) {
  Json animations = Json::object();
  auto add = [&](uint16_t clip) -> bool {
    Json frames;
    if (!clip_on_sheet(def, clip, slot, frames)) return false;
    const ClipDef& c = def.clips[clip];
    animations[clip_name(clip)] = Json{{"frames", frames}, {"fps", c.fps}, {"loop", c.loop != 0}};
    return true;
  };
  // The first frame alone, held.
  auto add_still = [&](uint16_t clip) -> bool {
    // Matches the pass in choose_sheet_frames that keeps the first frame of a base clip too long
    // for the sheet.
    if (clip >= def.clips.size() || def.clips[clip].frames.size() == 0) return false;
    uint16_t first = def.clips[clip].frames[0];
    if (first >= def.frames.size() || slot[first] < 0) return false;
    animations[clip_name(clip)] =
        Json{{"frames", Json::array({slot[first]})}, {"fps", 1}, {"loop", true}};
    return true;
  };
  moods = Json::object();
  for (int mood = 0; mood < kMoodCount; ++mood) {
    const MoodRow& row = def.moods[mood];
    Json entry = Json::object();
    // The order matters: the still is tried only when the whole clip is not on the sheet. If both
    // fail, the mood gets a null animation instead of a name that leads nowhere.
    const bool shown = add(row.base_clip) || add_still(row.base_clip);
    entry["animation"] = shown ? Json(clip_name(row.base_clip)) : Json(nullptr);
    Json idle = Json::array();
    for (uint8_t i = 0; i < row.idle_slots.size(); ++i) {
      const IdleSlot& s = row.idle_slots[i];
      // An idle clip that is not whole on the sheet is left out; there is no still in its place.
      if (!add(s.clip)) continue;
      idle.push_back(Json{{"animation", clip_name(s.clip)},
                          {"every_ms", Json::array({s.min_ms, s.max_ms})},
                          {"double", s.chain_percent}});
    }
    entry["idle"] = std::move(idle);
    Json offsets = Json::array();
    for (int8_t offset : row.bob) offsets.push_back(offset);
    entry["bob"] = Json{{"offsets", offsets}, {"fps", row.bob_rate}};
    entry["offset"] = Json::array({row.dx, row.dy});
    moods[mood_name(static_cast<Mood>(mood))] = std::move(entry);
  }
  return animations;
}

// The first placement that draws the accessory, or null.
const PartPlacement* placement_of(const CharacterDef& def, const char* accessory) {
  for (uint8_t i = 0; i < def.placements.size(); ++i) {
    const PartPlacement& p = def.placements[i];
    // Names are compared by content, not by pointer. Placements without images are passed over,
    // since the caller reads images[0].
    if (p.accessory != nullptr && std::string(p.accessory) == accessory && p.images.size() > 0) {
      return &p;
    }
  }
  return nullptr;
}

Picture part_picture(const CharacterDef& def, uint16_t image) {
  // An unknown image gives a picture of width 0, which accessory_strip turns down.
  if (image >= def.part_images.size()) return {};
  const SpritePicture& source = def.part_images[image];
  std::vector<uint8_t> indices(size_t{source.width} * source.height);
  decode_part_image(def, source, indices.data());
  // Part images have a palette of their own; with the frame palette the same indices would give
  // other colours.
  return picture_from_indices(indices, source.width, source.height, def.part_palette);
}

Json anchor_place(const AnchorPoint& point, const PartPlacement& placement) {
  // Moves from the anchor to the picture's top left corner, so that the pivot lands on the anchor:
  // anchor (40, 10) with pivot (6, 4) gives [34, 6].
  return Json::array({point.x - placement.pivot_x, point.y - placement.pivot_y});
}

// The strip holds each accessory's first picture, left to right in table
// order without gaps; the description says where each one is and where it sits.
Json accessory_strip(const CharacterDef& def, Picture& strip) {
  strip = Picture{kStripWidth, kStripHeight,
                  std::vector<uint32_t>(size_t{kStripWidth} * kStripHeight, 0)};
  Json list = Json::array();
  int x = 0;
  for (const Accessory& accessory : accessory_table) {
    const PartPlacement* placement = placement_of(def, accessory.id);
    if (placement == nullptr) continue;
    Picture picture = part_picture(def, placement->images[0]);
    // A picture that is turned down does not move x, so a narrower one later can still fit. At x =
    // 160 a width of 20 is refused (180 > 173), while 13 fills the strip exactly.
    if (picture.width == 0 || picture.height > kStripHeight || x + picture.width > kStripWidth) {
      std::fprintf(stderr, "character_assets: %s does not fit the strip\n", accessory.id);
      continue;
    }
    blit(picture, strip, x, 0);
    // An anchor number outside the table gives null: the position is then [0, 0] and no mood gets
    // a place of its own.
    const PartAnchor* anchor =
        placement->anchor < def.anchors.size() ? &def.anchors[placement->anchor] : nullptr;
    Json entry = Json::object();
    entry["id"] = accessory.id;
    entry["z"] = placement->front != 0 ? 1 : -1;
    entry["x"] = x;
    entry["w"] = picture.width;
    entry["h"] = picture.height;
    entry["pos"] = anchor != nullptr ? anchor_place(anchor->base, *placement) : Json::array({0, 0});
    Json per_mood = Json::object();
    Json only = Json::array();  // empty: shown in every mood
    // Bits beyond the known moods are masked out first, so they cannot affect the comparison.
    const bool all_moods = (placement->mood_mask & kAllMoods) == kAllMoods;
    for (int mood = 0; mood < kMoodCount; ++mood) {
      const char* name = mood_name(static_cast<Mood>(mood));
      // The x value alone marks a mood without its own anchor. Such a mood gets no entry, which
      // leaves the general position as the only one given.
      if (anchor != nullptr && anchor->per_mood[mood].x != kNoAnchor) {
        per_mood[name] = anchor_place(anchor->per_mood[mood], *placement);
      }
      if (!all_moods && (placement->mood_mask & (1u << mood)) != 0) only.push_back(name);
    }
    entry["moods"] = std::move(per_mood);
    entry["frames"] = placement->images.size();
    entry["only"] = std::move(only);
    list.push_back(std::move(entry));
    x += picture.width;
  }
  return list;
}

Json background_bands(const CharacterDef& def) {
  Json bands = Json::array();
  for (uint8_t i = 0; i < def.gradient.size(); ++i) {
    // Room for "#", six digits and the closing zero. The mask below removes the alpha byte, which
    // would make eight digits and be cut off.
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%06x",
                  argb_from_rgb565(def.gradient[i].colour) & 0xFFFFFF);
    bands.push_back(Json{{"row", def.gradient[i].row}, {"colour", colour}});
  }
  return bands;
}

bool write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return bool(out);
}

}  // namespace

// Returns 2 for wrong usage, 1 for an unknown character or a failed write, and 0 on success. The
// output folder must already exist, since opening a file does not create it.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: character_assets ID OUT_DIR\n");
    return 2;
  }
  const CharacterDef* def = find_character(argv[1]);
  if (def == nullptr) {
    std::fprintf(stderr, "character_assets: no character %s\n", argv[1]);
    return 1;
  }
  const std::string base = std::string(argv[2]) + "/" + def->id;

  std::vector<uint16_t> sheet_frames;
  // Frames are chosen first because both the sheet picture and the animation indices depend on the
  // same choice.
  const std::vector<int> slot = choose_sheet_frames(*def, sheet_frames);
  // Places without a frame stay transparent.
  Picture sheet{def->width * kSheetFrames, def->height,
                std::vector<uint32_t>(size_t{def->width} * kSheetFrames * def->height, 0)};
  for (size_t i = 0; i < sheet_frames.size(); ++i) {
    blit(frame_picture(*def, sheet_frames[i]), sheet, int(i) * def->width, 0);
  }
  // The first place belongs to the first mood's base clip when that clip fits. Frame 0 stands in
  // when nothing was placed.
  Picture preview = frame_picture(*def, sheet_frames.empty() ? 0 : sheet_frames[0]);
  Picture strip;
  Json accessories = accessory_strip(*def, strip);

  Json moods;
  // Fills moods as well, so it has to run before moods is moved into the description.
  Json animations = animations_and_moods(*def, slot, moods);
  Json description = Json::object();
  description["id"] = def->id;
  description["accessories"] = std::move(accessories);
  description["w"] = def->width;
  description["h"] = def->height;
  description["frames"] = kSheetFrames;
  description["animations"] = std::move(animations);
  description["moods"] = std::move(moods);
  description["background"] = background_bands(*def);

  // Stops at the first failure: files already written stay, and later ones are not started. The
  // description comes last, so it is written only after all three pictures have succeeded.
  bool ok = write_png(base + ".png", preview) && write_png(base + "-sprite.png", sheet) &&
            write_png(base + "-acc.png", strip) &&
            write_text(base + ".json", json_write(description));
  if (!ok) std::fprintf(stderr, "character_assets: could not write %s files\n", base.c_str());
  return ok ? 0 : 1;
}
