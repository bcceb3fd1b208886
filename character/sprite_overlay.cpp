/*
 * Composes a dream picture into a colour plane and an alpha plane that cover the bounding box of
 * the cloud and its puffs. bind checks a set, measures the box and decodes the cloud once; compose
 * then rebuilds both planes for each state, painting puffs, cloud, scene and cover in that order.
 * Scene and cover appear only where the decoded cloud holds the key index, so the cloud acts as
 * their mask. The set is kept by pointer and must outlive its use here.
 */
#include "character/sprite_overlay.h"

#include <algorithm>
#include <cstddef>

#include "character/sprite_codec.h"

namespace vormelind {
namespace {

constexpr uint8_t kOpaque = 255;
constexpr int kFadeSteps = 4;

bool picture_ok(const DreamSet& set, uint16_t index) { return index < set.picture_count; }

// Checks every picture index the set can lead to, because bind, compose and draw_scene use these
// indices without checking them again.
bool set_ok(const DreamSet* set) {
  if (set == nullptr || set->scale == 0 || set->palette == nullptr || set->pictures == nullptr) {
    return false;
  }
  if (!picture_ok(*set, set->cloud_picture)) return false;
  for (int i = 0; i < set->puff_count; ++i) {
    if (!picture_ok(*set, set->puffs[i].picture)) return false;
  }
  for (int s = 0; s < set->scene_count; ++s) {
    const DreamScene& scene = set->scenes[s];
    for (int k = 0; k < scene.frame_count; ++k) {
      if (!picture_ok(*set, scene.frames[k])) return false;
    }
  }
  return true;
}

// Takes three quarters of each RGB565 channel separately, so no channel spills into its neighbour.
// White 0xFFFF has channels 31, 63, 31, which become 23, 47, 23, or 0xBDF7.
uint16_t darken(uint16_t c) {
  const int r = (c >> 11) * 3 / 4;
  const int g = ((c >> 5) & 0x3F) * 3 / 4;
  const int b = (c & 0x1F) * 3 / 4;
  return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

}  // namespace

bool SpriteOverlay::bind(const DreamSet* set) {
  // Runs before any member is written, so a rejected set changes nothing.
  if (!set_ok(set)) return false;
  const SpritePicture& cloud = set->pictures[set->cloud_picture];
  int x0 = set->cloud_x;
  int y0 = set->cloud_y;
  int x1 = set->cloud_x + cloud.width;
  int y1 = set->cloud_y + cloud.height;
  // The box spans all puffs of the set, even those a state leaves out, so the planes keep their
  // size from frame to frame. A cloud at x 10, 40 wide, with a puff at x 4 gives left 4 and width
  // 46.
  for (int i = 0; i < set->puff_count; ++i) {
    const DreamPuff& puff = set->puffs[i];
    const SpritePicture& p = set->pictures[puff.picture];
    x0 = std::min(x0, int{puff.x});
    y0 = std::min(y0, int{puff.y});
    x1 = std::max(x1, puff.x + p.width);
    y1 = std::max(y1, puff.y + p.height);
  }
  set_ = set;
  scale_ = set->scale;
  left_ = x0;
  top_ = y0;
  width_ = x1 - x0;
  height_ = y1 - y0;
  cloud_w_ = cloud.width;
  cloud_h_ = cloud.height;
  cloud_.assign(static_cast<std::size_t>(cloud_w_) * cloud_h_, 0);
  decode_dream_picture(cloud, cloud_.data());
  const std::size_t box = static_cast<std::size_t>(width_) * height_;
  colour_.assign(box, 0);
  alpha_.assign(box, 0);
  return true;
}

void SpriteOverlay::clear_planes() {
  std::fill(colour_.begin(), colour_.end(), 0);
  std::fill(alpha_.begin(), alpha_.end(), 0);
}

// Takes definition coordinates and shifts them into the box. Pixels outside it are dropped, so
// callers need not clip.
void SpriteOverlay::put(int x, int y, uint16_t colour) {
  const int bx = x - left_;
  const int by = y - top_;
  if (bx < 0 || by < 0 || bx >= width_ || by >= height_) return;
  const std::size_t at = static_cast<std::size_t>(by) * width_ + bx;
  colour_[at] = colour;
  alpha_[at] = kOpaque;
}

void SpriteOverlay::draw_indices(const uint8_t* indices, int w, int h, int at_x, int at_y) {
  for (int i = 0; i < h; ++i) {
    for (int j = 0; j < w; ++j) {
      const uint8_t index = indices[static_cast<std::size_t>(i) * w + j];
      // Index 0 is transparent and leaves what was drawn before. Indices beyond the palette are
      // skipped too, which keeps the lookup in range.
      if (index == 0 || index >= set_->palette_count) continue;
      put(at_x + j, at_y + i, set_->palette[index]);
    }
  }
}

// Coordinates count from the cloud's own corner. Anything outside the cloud is not key, which
// clips scenes and covers that are larger than it.
bool SpriteOverlay::key_at(int cx, int cy) const {
  if (cx < 0 || cy < 0 || cx >= cloud_w_ || cy >= cloud_h_) return false;
  return cloud_[static_cast<std::size_t>(cy) * cloud_w_ + cx] == set_->key_index;
}

// Fade 1 gives a quarter of the way from the key colour to the target, and 4 or more the target
// itself. The palette is read at key_index unchecked, so compose has to rule out a key beyond the
// palette first.
uint16_t SpriteOverlay::faded(uint16_t colour, uint8_t fade) const {
  if (fade >= kFadeSteps) return colour;
  return rgb565_lerp(set_->palette[set_->key_index], colour, fade, kFadeSteps);
}

void SpriteOverlay::compose(const DreamScene* scene, const OverlayState& state,
                            const CoverImage* cover) {
  if (set_ == nullptr) return;
  clear_planes();
  for (int i = 0; i < state.puffs && i < set_->puff_count; ++i) {
    const DreamPuff& puff = set_->puffs[i];
    const SpritePicture& p = set_->pictures[puff.picture];
    scratch_.resize(static_cast<std::size_t>(p.width) * p.height);
    decode_dream_picture(p, scratch_.data());
    draw_indices(scratch_.data(), p.width, p.height, puff.x, puff.y);
  }
  if (state.base == 0) return;
  draw_indices(cloud_.data(), cloud_w_, cloud_h_, set_->cloud_x, set_->cloud_y);
  // Stopping here leaves the cloud's inside in its own key colour, the same colour a fade starts
  // from. The frame_count test also prevents a modulo by zero in draw_scene.
  if (scene == nullptr || state.fade == 0 || scene->frame_count == 0 ||
      set_->key_index >= set_->palette_count) {
    return;
  }
  draw_scene(*scene, state);
  if (cover != nullptr && cover->colour_count != 0) draw_cover(*scene, *cover, state.fade);
}

void SpriteOverlay::draw_scene(const DreamScene& scene, const OverlayState& state) {
  // The counter may run past the last frame and wraps: step 7 of a scene with 3 frames shows frame
  // 1.
  const SpritePicture& p = set_->pictures[scene.frames[state.counter % scene.frame_count]];
  scratch_.resize(static_cast<std::size_t>(p.width) * p.height);
  decode_dream_picture(p, scratch_.data());
  for (int i = 0; i < p.height; ++i) {
    for (int j = 0; j < p.width; ++j) {
      const uint8_t index = scratch_[static_cast<std::size_t>(i) * p.width + j];
      if (index == 0 || index >= set_->palette_count) continue;
      const int cx = set_->content_x + j;
      const int cy = set_->content_y + i;
      if (!key_at(cx, cy)) continue;
      put(set_->cloud_x + cx, set_->cloud_y + cy, faded(set_->palette[index], state.fade));
    }
  }
}

// Nearest-neighbour down-scaling of the 32 x 32 cover to the scene's cover size.
void SpriteOverlay::draw_cover(const DreamScene& scene, const CoverImage& cover, uint8_t fade) {
  const int size = scene.cover_size;
  const int colours = std::min<int>(cover.colour_count, CoverImage::kMaxColours);
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      const int cx = set_->content_x + scene.cover_x + j;
      const int cy = set_->content_y + scene.cover_y + i;
      if (!key_at(cx, cy)) continue;
      // Maps a target row back to a source row: at size 20, row 19 reads 19 * 32 / 20 = 30. As i
      // stays below size, the result stays below kSize, and size 0 never gets here.
      const int row = i * CoverImage::kSize / size;
      const int col = j * CoverImage::kSize / size;
      const uint8_t index = cover.indices[row * CoverImage::kSize + col];
      // Indices without a colour leave the scene pixel underneath visible.
      if (index >= colours) continue;
      put(set_->cloud_x + cx, set_->cloud_y + cy, faded(darken(cover.colours[index]), fade));
    }
  }
}

void SpriteOverlay::show(const DreamScene*, const OverlayState&, const CoverImage*) {
  if (!has_image_) return;
}

void SpriteOverlay::hide() {
  if (!has_image_) return;
  visible_ = false;
}

}  // namespace vormelind
