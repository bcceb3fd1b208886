/*
 * Composes a dream picture from layers and copies just what changed to an enlarged canvas. init
 * must succeed before show has an effect; it binds a set, which measures the common box and
 * decodes the cloud once. Each show with new inputs composes into one pair of planes, compares it
 * with the pair on screen, swaps the two and enlarges the differing box. hide discards the
 * comparison, so the next picture is copied whole. The set and the image are held by pointer and
 * must stay alive while in use.
 */
#include "character/drawing/sprite_overlay.h"

#include <algorithm>
#include <cstddef>

#include "character/drawing/sprite_codec.h"

namespace vormelind {
namespace {

constexpr uint8_t kOpaque = 255;
constexpr int kFadeSteps = 4;

bool picture_ok(const DreamSet& set, uint16_t index) { return index < set.pictures.size(); }

// Checks each picture index once, because the drawing code later uses them without a test. A bound
// set must therefore stay unchanged, and scenes given to compose should come from it. The key
// index is not checked here; compose does that before drawing a scene.
bool set_ok(const DreamSet* set) {
  if (set == nullptr || set->scale == 0 || set->palette.empty() || set->pictures.empty()) {
    return false;
  }
  if (!picture_ok(*set, set->cloud_picture)) return false;
  for (int i = 0; i < std::ssize(set->puffs); ++i) {
    if (!picture_ok(*set, set->puffs[i].picture)) return false;
  }
  for (int s = 0; s < std::ssize(set->scenes); ++s) {
    const DreamScene& scene = set->scenes[s];
    for (int k = 0; k < std::ssize(scene.frames); ++k) {
      if (!picture_ok(*set, scene.frames[k])) return false;
    }
  }
  return true;
}

// No mask is needed, as each channel can only shrink: 31 becomes 23 and 63 becomes 47.
uint16_t darken(uint16_t c) {
  const int r = (c >> 11) * 3 / 4;
  const int g = ((c >> 5) & 0x3F) * 3 / 4;
  const int b = (c & 0x1F) * 3 / 4;
  return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

}  // namespace

bool SpriteOverlay::bind(const DreamSet* set) {
  if (!set_ok(set)) return false;
  const SpritePicture& cloud = set->pictures[set->cloud_picture];
  // The box is the union of cloud and puffs with exclusive ends. A cloud at x = 10, 40 wide, and a
  // puff at x = 4, 8 wide, give left 4, end 50 and width 46.
  int x0 = set->cloud_x;
  int y0 = set->cloud_y;
  int x1 = set->cloud_x + cloud.width;
  int y1 = set->cloud_y + cloud.height;
  for (int i = 0; i < std::ssize(set->puffs); ++i) {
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
  // The decoded cloud is kept because it serves twice: as a layer in compose and as the mask in
  // key_at.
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

// Takes definition coordinates and moves them into the box: with left_ = -3, x = -1 lands in
// column 2. Pixels outside the box are dropped.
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
      // Index 0 is transparent and leaves what an earlier layer drew, so puffs still show through
      // such pixels of the cloud.
      if (index == 0 || index >= set_->palette.size()) continue;
      put(at_x + j, at_y + i, set_->palette[index]);
    }
  }
}

// Reads the decoded cloud, not the composed colours. Scene pixels already drawn thus do not alter
// the mask, and the cover can still be drawn over them.
bool SpriteOverlay::key_at(int cx, int cy) const {
  if (cx < 0 || cy < 0 || cx >= cloud_w_ || cy >= cloud_h_) return false;
  return cloud_[static_cast<std::size_t>(cy) * cloud_w_ + cx] == set_->key_index;
}

// Starts from the key colour, which the cloud already shows there, so a scene grows out of the
// cloud's inside. A green of 40 over a key green of 8 is 8 + 32 / 4 = 16 at fade 1.
uint16_t SpriteOverlay::faded(uint16_t colour, uint8_t fade) const {
  if (fade >= kFadeSteps) return colour;
  return rgb565_lerp(set_->palette[set_->key_index], colour, fade, kFadeSteps);
}

// Later layers overwrite earlier ones, so the order puffs, cloud, scene, cover must stay. Clearing
// first removes the previous contents of these planes.
void SpriteOverlay::compose(const DreamScene* scene, const OverlayState& state,
                            const CoverImage* cover) {
  if (set_ == nullptr) return;
  clear_planes();
  for (int i = 0; i < state.puffs && i < std::ssize(set_->puffs); ++i) {
    const DreamPuff& puff = set_->puffs[i];
    const SpritePicture& p = set_->pictures[puff.picture];
    // scratch_ is shared with draw_scene, so its contents last only until the next picture is
    // decoded.
    scratch_.resize(static_cast<std::size_t>(p.width) * p.height);
    decode_dream_picture(p, scratch_.data());
    draw_indices(scratch_.data(), p.width, p.height, puff.x, puff.y);
  }
  if (state.base == 0) return;
  draw_indices(cloud_.data(), cloud_w_, cloud_h_, set_->cloud_x, set_->cloud_y);
  // These tests also protect the helpers: draw_scene takes a remainder by the frame count, and
  // faded looks up the key colour without a check.
  if (scene == nullptr || state.fade == 0 || scene->frames.empty() ||
      set_->key_index >= set_->palette.size()) {
    return;
  }
  draw_scene(*scene, state);
  if (cover != nullptr && cover->colour_count != 0) draw_cover(*scene, *cover, state.fade);
}

void SpriteOverlay::draw_scene(const DreamScene& scene, const OverlayState& state) {
  // The counter wraps through the frames: with 5 frames, step 12 shows frame 2.
  const SpritePicture& p = set_->pictures[scene.frames[state.counter % scene.frames.size()]];
  scratch_.resize(static_cast<std::size_t>(p.width) * p.height);
  decode_dream_picture(p, scratch_.data());
  for (int i = 0; i < p.height; ++i) {
    for (int j = 0; j < p.width; ++j) {
      const uint8_t index = scratch_[static_cast<std::size_t>(i) * p.width + j];
      if (index == 0 || index >= set_->palette.size()) continue;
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
  // Limiting the count to the array's capacity lets the index test below guard the colour lookup
  // as well.
  const int colours = std::min<int>(cover.colour_count, CoverImage::kMaxColours);
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      const int cx = set_->content_x + scene.cover_x + j;
      const int cy = set_->content_y + scene.cover_y + i;
      if (!key_at(cx, cy)) continue;
      // At cover size 20, the last row 19 reads source row 19 * 32 / 20 = 30. A size of 0 skips
      // the loops, so nothing is divided by it.
      const int row = i * CoverImage::kSize / size;
      const int col = j * CoverImage::kSize / size;
      const uint8_t index = cover.indices[row * CoverImage::kSize + col];
      if (index >= colours) continue;
      put(set_->cloud_x + cx, set_->cloud_y + cy, faded(darken(cover.colours[index]), fade));
    }
  }
}

bool SpriteOverlay::init(OverlayImage* image, const DreamSet* set) {
  // Resetting first means that after a failed init, show and hide do nothing; image_ is set again
  // only once create has succeeded.
  image_ = nullptr;
  visible_ = false;
  has_previous_ = false;
  last_ = {};
  if (image == nullptr || !bind(set)) return false;
  const std::size_t box = static_cast<std::size_t>(width_) * height_;
  shown_colour_.assign(box, 0);
  shown_alpha_.assign(box, 0);
  const std::size_t pixels = static_cast<std::size_t>(canvas_width()) * canvas_height();
  // One word per colour pixel plus one byte per alpha pixel, rounded up to whole words: 5 pixels
  // need 5 + 3 = 8.
  const std::size_t words = pixels + (pixels + 1) / 2;
  // The canvas grows but does not shrink, and only init resizes it, so the address passed to
  // create holds until another init.
  if (canvas_.size() < words) canvas_.resize(words);
  std::fill(canvas_.begin(), canvas_.end(), uint16_t{0});
  const auto* bytes = reinterpret_cast<const uint8_t*>(canvas_.data());
  if (!image->create(bytes, canvas_width(), canvas_height(), scale_ * left_, scale_ * top_)) {
    return false;
  }
  image_ = image;
  return true;
}

const uint8_t* SpriteOverlay::canvas_alpha() const {
  const std::size_t pixels = static_cast<std::size_t>(canvas_width()) * canvas_height();
  return reinterpret_cast<const uint8_t*>(canvas_.data() + pixels);
}

void SpriteOverlay::show(const DreamScene* scene, const OverlayState& state,
                         const CoverImage* cover) {
  if (image_ == nullptr) return;
  if (state.puffs == 0 && state.base == 0) {
    hide();
    return;
  }
  // Scene and cover are compared by address. New contents at the same address count as unchanged
  // until another input changes or hide is called.
  const Inputs inputs{scene, state, cover};
  if (visible_ && has_previous_ && inputs == last_) return;
  last_ = inputs;
  compose(scene, state, cover);
  int x0 = 0, y0 = 0, x1 = width_ - 1, y1 = height_ - 1;
  const bool changed = has_previous_ ? changed_box(x0, y0, x1, y1) : true;
  // The swap must come before flush_rect, which reads the shown planes. The old picture is left in
  // the composing planes, where the next compose clears it.
  colour_.swap(shown_colour_);
  alpha_.swap(shown_alpha_);
  has_previous_ = true;
  if (changed) flush_rect(x0, y0, x1, y1);
  if (!visible_) {
    image_->set_hidden(false);
    image_->invalidate();
    visible_ = true;
  }
}

// The bounding box of every pixel that differs between the composed and the
// on-screen planes; false when none does.
bool SpriteOverlay::changed_box(int& x0, int& y0, int& x1, int& y1) const {
  // Starts with an inverted box that the first differing pixel turns into a real one; x1 stays -1
  // if there is none.
  x0 = width_;
  y0 = height_;
  x1 = -1;
  y1 = -1;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * width_ + x;
      if (colour_[at] == shown_colour_[at] && alpha_[at] == shown_alpha_[at]) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  return x1 >= 0;
}

void SpriteOverlay::flush_rect(int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width_ - 1);
  y1 = std::min(y1, height_ - 1);
  if (image_ == nullptr || x0 > x1 || y0 > y1) return;
  const int stride = canvas_width();
  const std::size_t pixels = static_cast<std::size_t>(stride) * canvas_height();
  uint8_t* canvas_a = reinterpret_cast<uint8_t*>(canvas_.data() + pixels);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const std::size_t from = static_cast<std::size_t>(y) * width_ + x;
      for (int dy = 0; dy < scale_; ++dy) {
        // At scale 3 and box width 10 the stride is 30, so box pixel (2, 1) fills three pixels
        // from 3 * 30 + 6 = 96 and the same columns in the next two rows.
        const std::size_t row = static_cast<std::size_t>(y * scale_ + dy) * stride + x * scale_;
        std::fill_n(canvas_.begin() + row, scale_, shown_colour_[from]);
        std::fill_n(canvas_a + row, scale_, shown_alpha_[from]);
      }
    }
  }
  // The area includes the box offset and has inclusive ends: at scale 3 with left_ = 4, box column
  // 2 alone covers 18..20.
  image_->invalidate_area(scale_ * (x0 + left_), scale_ * (y0 + top_),
                          scale_ * (x1 + left_ + 1) - 1, scale_ * (y1 + top_ + 1) - 1);
}

void SpriteOverlay::hide() {
  if (image_ == nullptr) return;
  if (visible_) image_->set_hidden(true);
  visible_ = false;
  has_previous_ = false;
}

}  // namespace vormelind
