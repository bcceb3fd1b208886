/*
 * Composes one picture of a character in memory and works out which parts of it changed. bind
 * sizes the planes and prepares the backdrop and palette tables, so it has to come before render.
 * render then layers effects, placements and the body, either over an opaque background or in an
 * alpha mode that also tracks opacity, pixel kind and outline sources. dirty_rects compares the
 * result with the picture just before it, so call it after each render, or the changes of a
 * skipped picture go unreported. The blits read the finished planes.
 */
#include "character/drawing/character_renderer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "character/drawing/sprite_blit.h"
#include "character/drawing/sprite_codec.h"
#include "core/accessory.h"

namespace vormelind {
namespace {

constexpr uint8_t kShadowAlpha = 96;
// Marks a pose without a dot. draw_dot compares only anchor_x with it, so -128 cannot serve as a
// real anchor column.
constexpr int kNoAnchorX = -128;
constexpr uint32_t kFirstFlashDelayMs = 1200;
constexpr int kFirstBoltColumn = 6;
constexpr int kBandRows = 4;
constexpr int kChunkColumns = 4;
// Equals kMaxBandSpans times kBandRows, 64 * 4, the tallest picture whose bands all have a slot in
// dirty_rects. Change the three together.
constexpr int kMaxBandFallbackHeight = 256;

DirtyRect rect(int x, int y, int width, int height) {
  return {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(width),
          static_cast<int16_t>(height)};
}

// Tests the ellipse equation without division by multiplying both sides by rx * ry squared. With
// rx 4 and ry 2, offset (4, 0) gives 64 <= 64 and is in, while (4, 1) gives 80 and is out. A zero
// radius counts as 1, since multiplying by zero would drop the other axis from the test.
bool inside_ellipse(int x, int y, const ShadowEllipse& e) {
  const int64_t rx = e.rx == 0 ? 1 : e.rx;
  const int64_t ry = e.ry == 0 ? 1 : e.ry;
  const int64_t dx = (x - e.cx) * ry;
  const int64_t dy = (y - e.cy) * rx;
  return dx * dx + dy * dy <= (rx * ry) * (rx * ry);
}

// A whole chunk's row compares as one word.
template <typename T>
bool differs(const T* a, const T* b, int columns) {
  if (columns == kChunkColumns) return std::memcmp(a, b, kChunkColumns * sizeof(T)) != 0;
  return std::memcmp(a, b, columns * sizeof(T)) != 0;
}

// Unsigned subtraction keeps this right when the millisecond counter wraps: start 0xFFFFFFF0 and
// now 0x10 give 32 ms elapsed.
bool elapsed_below(uint32_t now_ms, uint32_t start_ms, uint32_t limit_ms) {
  return now_ms - start_ms < limit_ms;
}

}  // namespace

// Keeps the pointer, so the definition must outlive its use here. Null is allowed: the planes
// become empty and render returns at once.
void CharacterRenderer::bind(const CharacterDef* def) {
  def_ = def;
  width_ = def != nullptr ? def->width : 0;
  height_ = def != nullptr ? def->height : 0;
  const std::size_t pixels = static_cast<std::size_t>(width_) * height_;
  picture_.colour.assign(pixels, 0);
  picture_.previous_colour.assign(pixels, 0);
  backdrop_.colour.assign(pixels, 0);
  base_.indices.assign(pixels, 0);
  picture_.alpha.assign(pixels, 0);
  picture_.previous_alpha.assign(pixels, 0);
  backdrop_.shadow_alpha.assign(pixels, 0);
  picture_.kind.assign(pixels, 0);
  picture_.rim_source.assign(static_cast<std::size_t>(width_ + 2) * (height_ + 2), 0);
  backdrop_.shadow_picture.assign(pixels, 0);
  base_.rows.assign(height_, 0);
  base_.columns.assign(width_, 0);
  base_.inverse_rows.assign(height_, 0);
  base_.inverse_columns.assign(width_, 0);
  full_redraw_ = true;
  placements_.drawn = 0;
  // Must precede bind_background, which moves the ground only when it finds a gradient stop
  // strictly inside the picture.
  backdrop_.ground = height_;
  // Runs before the null check so that unbinding also empties the lists of the previous character.
  bind_placements();
  if (def == nullptr) return;
  bind_background();
  body_palette_ = palette_table(def->palette);
  part_palette_ = palette_table(def->part_palette);
  build_squash_maps(0);
}

void CharacterRenderer::bind_placements() {
  const int count = def_ != nullptr ? def_->placements.size() : 0;
  placements_.accessory.assign(count, -1);
  placements_.active.assign(count, 0);
  for (int i = 0; i < count; ++i) {
    const char* name = def_->placements[i].accessory;
    if (name == nullptr) continue;
    const int32_t index = accessory_index(name);
    // -2 keeps an unknown accessory apart from -1, no accessory needed: frame_interval skips the
    // first and lets the second animate.
    placements_.accessory[i] = static_cast<int8_t>(index >= 0 ? index : -2);
  }
}

void CharacterRenderer::bind_background() {
  const std::span<const GradientStop> stops = def_->gradient;
  const int stop_count = static_cast<int>(stops.size());
  if (stop_count >= 2) {
    for (int i = 1; i < stop_count; ++i) {
      // The last listed stop inside the picture wins. With height 64 and stops at rows 0, 40 and
      // 64, the ground is row 40.
      if (stops[i].row > 0 && stops[i].row < height_) backdrop_.ground = stops[i].row;
    }
  }
  for (int y = 0; y < height_; ++y) {
    uint16_t row_colour = 0;
    for (int i = 0; i < stop_count; ++i) {
      // Stops are not blended: a row takes the colour of the last listed stop at or above it, so
      // they need ascending rows. Stops at 0 and 40 give rows 0 to 39 the first colour.
      if (stops[i].row <= y) row_colour = stops[i].colour;
    }
    std::fill_n(backdrop_.colour.begin() + pixel_at(0, y), width_, row_colour);
  }
  backdrop_.outline_colour = rgb565_from_rgb888(def_->theme.bubble_border);
  for (const ShadowEllipse& e : def_->shadows) {
    const int rx = e.rx == 0 ? 1 : e.rx;
    const int ry = e.ry == 0 ? 1 : e.ry;
    backdrop_.shadow_colour = e.colour;
    for (int y = e.cy - ry; y <= e.cy + ry; ++y) {
      for (int x = e.cx - rx; x <= e.cx + rx; ++x) {
        // An ellipse may reach past the picture, so the bounds test has to come before any
        // pixel_at index.
        if (!inside(x, y) || !inside_ellipse(x, y, e)) continue;
        backdrop_.colour[pixel_at(x, y)] = e.colour;
        backdrop_.shadow_alpha[pixel_at(x, y)] = kShadowAlpha;
      }
    }
  }
  for (std::size_t i = 0; i < backdrop_.shadow_alpha.size(); ++i) {
    backdrop_.shadow_picture[i] = backdrop_.shadow_alpha[i] != 0 ? backdrop_.shadow_colour : 0;
  }
}

CharacterRenderer::PaletteTable CharacterRenderer::palette_table(
    std::span<const uint16_t> palette) {
  PaletteTable table;
  const int count = std::min<int>(palette.size(), table.colour.size());
  // Starts at 1 so that index 0 stays transparent. Indices past the end of the palette also keep
  // shown at 0 and draw nothing.
  for (int i = 1; i < count; ++i) {
    table.colour[i] = palette[i];
    table.shown[i] = 1;
    table.rim_source[i] = is_bright(palette[i]) ? 1 : 0;
  }
  return table;
}

void CharacterRenderer::set_alpha_mode(bool on) {
  alpha_mode_ = on;
  // The previous planes were built for the other mode, so comparing against them would not give a
  // usable change list.
  full_redraw_ = true;
}

void CharacterRenderer::render_pose(uint16_t frame, uint8_t mood, int32_t x, int32_t y,
                                    uint32_t now_ms) {
  AnimPose pose{};
  pose.frame = frame;
  pose.x = x;
  pose.y = y;
  pose.anchor_x = kNoAnchorX;
  pose.anchor_y = kNoAnchorX;
  render(pose, mood, now_ms);
}

void CharacterRenderer::render(const AnimPose& pose, uint8_t mood, uint32_t now_ms) {
  if (def_ == nullptr || width_ == 0 || height_ == 0) return;
  build_squash_maps(pose.squash);
  choose_placements(mood);
  draw_base(pose, mood);
  clear_picture();
  placements_.drawn = 0;
  if (!alpha_mode_) {
    draw_stars(now_ms);
    draw_weather(now_ms);
  }
  if (fireworks_.on) draw_fireworks(now_ms);
  // Later steps overwrite earlier ones, so pass 0 ends up behind the body and pass 1 in front of
  // it.
  draw_placements(0, pose, mood, now_ms);
  draw_body(pose);
  draw_placements(1, pose, mood, now_ms);
  draw_dot(pose);
  if (confetti_.on && elapsed_below(now_ms, confetti_.start_ms, kConfettiMs)) {
    draw_confetti(now_ms);
  } else {
    // Clearing the flag matters: once the 32-bit clock had wrapped round, the elapsed test alone
    // would pass again and restart old confetti.
    confetti_.on = false;
  }
  if (alpha_mode_) finish_alpha(pose);
}

// The old picture becomes the previous one; the new one starts from the
// background (opaque) or from the picture shadow (alpha).
void CharacterRenderer::clear_picture() {
  // Swapping avoids a copy but leaves the picture from two renders ago in colour, so each path
  // below has to overwrite the whole plane.
  picture_.colour.swap(picture_.previous_colour);
  if (!alpha_mode_) {
    picture_.colour = backdrop_.colour;
    return;
  }
  picture_.alpha.swap(picture_.previous_alpha);
  std::fill(picture_.kind.begin(), picture_.kind.end(), 0);
  std::fill(picture_.rim_source.begin(), picture_.rim_source.end(), 0);
  if (finish_.picture_shadow) {
    picture_.alpha = backdrop_.shadow_alpha;
    picture_.colour = backdrop_.shadow_picture;
  } else {
    std::fill(picture_.alpha.begin(), picture_.alpha.end(), 0);
    std::fill(picture_.colour.begin(), picture_.colour.end(), 0);
  }
}

void CharacterRenderer::draw_stars(uint32_t now_ms) {
  const WeatherOutfit& p = conditions_.props;
  if (def_->sparkles.empty() || def_->twinkle_period_ms == 0) return;
  if (p.rain_level != 0 || p.snow_level != 0 || p.fog != 0 || p.thunder != 0) return;
  const uint32_t step = now_ms / def_->twinkle_period_ms;
  for (int i = 0; i < std::ssize(def_->sparkles); ++i) {
    const SparklePoint& point = def_->sparkles[i];
    if (!inside(point.x, point.y)) continue;
    // Lights one point in five and moves on with each step: among points 0 to 4 the bright one is
    // 0, 2, 4, 1, 3 for steps 0 to 4.
    const bool bright = (step + 2u * i) % 5 == 0;
    picture_.colour[pixel_at(point.x, point.y)] = bright ? def_->sparkle_bright : def_->sparkle_dim;
  }
}

void CharacterRenderer::draw_body(const AnimPose& pose) {
  if (pose.frame >= def_->frames.size()) return;
  // The frame's columns that land inside the picture.
  const int first = static_cast<int>(std::clamp<int64_t>(-static_cast<int64_t>(pose.x), 0, width_));
  // At width 64, x = 10 gives columns 0 to 53 and x = -10 gives 10 to 63. A pose wholly outside
  // gives an empty range. The 64-bit arithmetic keeps extreme positions from overflowing.
  const int end =
      static_cast<int>(std::clamp<int64_t>(width_ - static_cast<int64_t>(pose.x), 0, width_));
  for (int i = 0; i < height_; ++i) {
    const int r = base_.rows[i];
    const int64_t screen_y = static_cast<int64_t>(pose.y) + i;
    // A negative row means squash put no source line here, so it must be skipped before it is used
    // as an index.
    if (r < 0 || screen_y < 0 || screen_y >= height_) continue;
    draw_body_row(&base_.indices[pixel_at(0, r)], first, end, pose.x, static_cast<int>(screen_y));
  }
}

// Raw pointers: byte stores would otherwise make the compiler reload every
// vector's data pointer per pixel.
void CharacterRenderer::draw_body_row(const uint8_t* source, int first, int end, int shift, int y) {
  const int16_t* columns = base_.columns.data();
  const PaletteTable& palette = body_palette_;
  uint16_t* colour = picture_.colour.data() + pixel_at(0, y);
  if (!alpha_mode_) {
    for (int j = first; j < end; ++j) {
      const int c = columns[j];
      if (c >= 0 && palette.shown[source[c]] != 0) colour[shift + j] = palette.colour[source[c]];
    }
    return;
  }
  uint8_t* alpha = picture_.alpha.data() + pixel_at(0, y);
  uint8_t* kind = picture_.kind.data() + pixel_at(0, y);
  uint8_t* rim_source = picture_.rim_source.data() + rim_at(0, y);
  // Selects rather than branches: the body's ragged edges mispredict.
  for (int j = first; j < end; ++j) {
    const int c = columns[j];
    // An unmapped column becomes index 0, which is never shown, so the selects below write the old
    // values back. The max keeps the read in range even if it is done unconditionally.
    const uint8_t index = c < 0 ? 0 : source[std::max(c, 0)];
    const bool shown = palette.shown[index] != 0;
    const int x = shift + j;
    colour[x] = shown ? palette.colour[index] : colour[x];
    alpha[x] = shown ? kAlphaOpaque : alpha[x];
    kind[x] = shown ? kKindBody : kind[x];
    rim_source[x] = shown ? palette.rim_source[index] : rim_source[x];
  }
}

void CharacterRenderer::draw_dot(const AnimPose& pose) {
  const CharacterTraits* t = traits();
  if (pose.anchor_x == kNoAnchorX || t == nullptr) return;
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      const int64_t x = static_cast<int64_t>(pose.anchor_x) + dx;
      const int64_t y = static_cast<int64_t>(pose.anchor_y) + dy;
      if (x < 0 || y < 0 || x >= width_ || y >= height_) continue;
      // Twice effect_mask_ is 2, kKindEffect, while the mask is 1, and 0 otherwise.
      set_drawn_pixel(static_cast<int>(x), static_cast<int>(y), t->dot_colour,
                      static_cast<uint8_t>(2 * effect_mask_));
    }
  }
}

void CharacterRenderer::set_drawn_pixel(int x, int y, uint16_t colour, uint8_t kind) {
  // The brightness test is skipped in opaque mode, where nothing would use its result.
  set_drawn_pixel(x, y, colour, kind, alpha_mode_ && is_bright(colour));
}

// Does no clipping: x and y must already be inside the picture. Effect pixels never become outline
// sources, however bright they are.
void CharacterRenderer::set_drawn_pixel(int x, int y, uint16_t colour, uint8_t kind, bool bright) {
  const int p = pixel_at(x, y);
  picture_.colour[p] = colour;
  if (!alpha_mode_) return;
  picture_.alpha[p] = kAlphaOpaque;
  picture_.kind[p] = kind;
  picture_.rim_source[rim_at(x, y)] = bright && kind != kKindEffect ? 1 : 0;
}

void CharacterRenderer::set_effect_pixel(int x, int y, uint16_t colour) {
  if (!inside(x, y)) return;
  set_drawn_pixel(x, y, colour, static_cast<uint8_t>(2 * effect_mask_));
}

// Changes the colour plane only; alpha, kind and rim source keep what was drawn there before.
void CharacterRenderer::blend_pixel(int x, int y, uint16_t colour, int alpha) {
  if (!inside(x, y)) return;
  uint16_t& pixel = picture_.colour[pixel_at(x, y)];
  pixel = rgb565_blend(colour, pixel, alpha);
}

int CharacterRenderer::effect_ground() const {
  // A ground within the top 8 rows would leave effects almost no room, so the bottom of the
  // picture is used instead.
  return backdrop_.ground <= 8 ? height_ : backdrop_.ground;
}

void CharacterRenderer::set_props(const WeatherOutfit& outfit, uint32_t now_ms) {
  // Only the change from no thunder to thunder sets the timer, so repeated calls during a storm do
  // not postpone the flash. The old props must therefore be compared before they are replaced.
  if (outfit.thunder != 0 && conditions_.props.thunder == 0) {
    thunder_.next_flash_ms = now_ms + kFirstFlashDelayMs;
    thunder_.bolt_column = kFirstBoltColumn;
    thunder_.startled = false;
  }
  conditions_.props = outfit;
}

void CharacterRenderer::start_fireworks(uint32_t now_ms) {
  fireworks_.on = true;
  fireworks_.start_ms = now_ms;
}

void CharacterRenderer::start_confetti(uint32_t now_ms) {
  confetti_.on = true;
  confetti_.start_ms = now_ms;
}

bool CharacterRenderer::take_startle() {
  // Reading clears the flag, so one startle is reported to a single caller.
  const bool pending = thunder_.startle_pending;
  thunder_.startle_pending = false;
  return pending;
}

void CharacterRenderer::set_appear_level(int level) {
  finish_.appear_level = std::clamp(level, 0, kFullyShown);
}

void CharacterRenderer::set_glints(int size, int count) {
  finish_.glint_size = size;
  finish_.glint_count = count;
}

bool CharacterRenderer::is_placement_active(int placement) const {
  return placement >= 0 && placement < static_cast<int>(placements_.active.size()) &&
         placements_.active[placement] != 0;
}

void CharacterRenderer::blit_scaled_alpha(const DirtyRect& rect, int scale, uint16_t* dst_colour,
                                          uint8_t* dst_alpha, int dst_stride) const {
  const SpritePlanes planes{picture_.colour.data(), picture_.alpha.data(), width_, height_};
  // The qualifier is needed: inside the class the plain name would find this member rather than
  // the free function.
  vormelind::blit_scaled_alpha(planes, rect, scale, dst_colour, dst_alpha, dst_stride);
}

void CharacterRenderer::blit_scaled(const DirtyRect& rect, uint16_t* dst, int dst_stride) const {
  if (def_ == nullptr) return;
  const SpritePlanes planes{picture_.colour.data(), nullptr, width_, height_};
  vormelind::blit_scaled(planes, rect, def_->display_scale, dst, dst_stride);
}

// Starts from the slowest rate and lets each running animation shorten the wait. While fireworks
// run, their 60 ms replaces the weather rates.
uint32_t CharacterRenderer::frame_interval(uint32_t now_ms) const {
  constexpr uint32_t kFireworksFrameMs = 60;
  const bool fireworks = fireworks_.on && elapsed_below(now_ms, fireworks_.start_ms, kFireworksMs);
  uint32_t interval = 1000;
  if (fireworks) {
    interval = kFireworksFrameMs;
  } else if (!alpha_mode_) {
    interval = conditions_.props.rain_level != 0 ? 100 : 250;
    if (conditions_.props.snow_level != 0) interval = std::min<uint32_t>(interval, 125);
    if (conditions_.props.dry_wind != 0) interval = std::min<uint32_t>(interval, 100);
  }
  if (!alpha_mode_ && conditions_.props.thunder != 0) {
    // The signed difference is negative before the flash and survives a clock wrap.
    const int32_t to_flash = static_cast<int32_t>(now_ms - thunder_.next_flash_ms);
    // Plain assignment is enough, as the values set so far are all above 40. The window opens at
    // -249 because a 250 ms wait begun at -250 already ends on the flash itself.
    if (to_flash >= -249 && to_flash <= 299) interval = 40;
  }
  if (confetti_.on && elapsed_below(now_ms, confetti_.start_ms, kConfettiMs)) {
    interval = std::min<uint32_t>(interval, 80);
  }
  const int count = def_ != nullptr ? def_->placements.size() : 0;
  for (int i = 0; i < count; ++i) {
    const PartPlacement& pl = def_->placements[i];
    if (pl.fps == 0 || pl.images.size() < 2 || !placement_conditions(i)) continue;
    const int accessory = placements_.accessory[i];
    // The sign test comes first because -1 and -2 are markers, not bit positions to shift by.
    const bool unworn = accessory >= 0 && (conditions_.worn & (1u << accessory)) == 0;
    if (accessory == -2 || unworn) continue;
    // At 12 frames per second this allows at most 83 ms.
    interval = std::min<uint32_t>(interval, 1000u / pl.fps);
  }
  return interval;
}

bool CharacterRenderer::changed_chunk(int x0, int y0, int band_height) const {
  // The last chunk is narrower when the width is no multiple of 4: at width 66 the chunk at 64 has
  // 2 columns.
  const int columns = std::min(kChunkColumns, width_ - x0);
  for (int y = y0; y < y0 + band_height; ++y) {
    const int at = pixel_at(x0, y);
    if (differs(&picture_.colour[at], &picture_.previous_colour[at], columns)) return true;
    if (alpha_mode_ && differs(&picture_.alpha[at], &picture_.previous_alpha[at], columns)) {
      return true;
    }
  }
  return false;
}

// A band's rows lie one after another, so a whole band compares in one go.
bool CharacterRenderer::changed_band(int y0, int band_height) const {
  const int at = pixel_at(0, y0);
  const std::size_t pixels = static_cast<std::size_t>(width_) * band_height;
  if (std::memcmp(&picture_.colour[at], &picture_.previous_colour[at], pixels * sizeof(uint16_t))) {
    return true;
  }
  return alpha_mode_ && std::memcmp(&picture_.alpha[at], &picture_.previous_alpha[at], pixels) != 0;
}

// Tries three levels of detail: each changed run, then one rectangle per band, then one box around
// everything. The coarser levels also cover unchanged pixels but never miss a changed one. Apart
// from clearing full_redraw_ it alters no state, so a second call without a render compares the
// same two pictures.
int CharacterRenderer::dirty_rects(DirtyRect* out, int max) {
  if (def_ == nullptr || max < 1 || out == nullptr) return 0;
  if (full_redraw_) {
    full_redraw_ = false;
    out[0] = rect(0, 0, width_, height_);
    return 1;
  }
  BandSpan bands[kMaxBandSpans];
  int box_x0 = width_, box_y0 = height_, box_x1 = 0, box_y1 = 0;
  int runs = 0;
  for (int y0 = 0, band = 0; y0 < height_; y0 += kBandRows, ++band) {
    const int band_height = std::min(kBandRows, height_ - y0);
    // One comparison dismisses an unchanged band, so chunks are examined only where something
    // differs.
    if (!changed_band(y0, band_height)) continue;
    for (int x = 0; x < width_;) {
      if (!changed_chunk(x, y0, band_height)) {
        x += kChunkColumns;
        continue;
      }
      const int start = x;
      // The chunk at start is already known to differ, so the loop steps first and tests the next
      // one. x may overshoot the width, hence the min below.
      do x += kChunkColumns;
      while (x < width_ && changed_chunk(x, y0, band_height));
      const int end = std::min(x, width_);
      // Runs beyond max are counted but not written, which is how the code after the loop learns
      // that the list did not fit.
      if (runs < max) out[runs] = rect(start, y0, end - start, band_height);
      ++runs;
      box_x0 = std::min(box_x0, start);
      box_x1 = std::max(box_x1, end);
      box_y0 = std::min(box_y0, y0);
      box_y1 = y0 + band_height;
      // Bands beyond the array are left out here, which is why the band fallback is limited by
      // height while the box covers every run.
      if (band < kMaxBandSpans) {
        if (bands[band].start < 0) bands[band].start = start;
        bands[band].end = end;
      }
    }
  }
  if (runs <= max) return runs;
  if (height_ <= kMaxBandFallbackHeight) {
    const int n = band_rects(bands, out, max);
    // Some band has changed by this point, so 0 can only mean that the bands did not fit either.
    if (n > 0) return n;
  }
  out[0] = rect(box_x0, box_y0, box_x1 - box_x0, box_y1 - box_y0);
  return 1;
}

// One rectangle per changed band, or 0 when they do not fit.
int CharacterRenderer::band_rects(const BandSpan* bands, DirtyRect* out, int max) const {
  int changed = 0;
  for (int band = 0; band < kMaxBandSpans; ++band) changed += bands[band].start >= 0 ? 1 : 0;
  // Checked before writing, so out is never overrun. The run rectangles already stored there are
  // simply overwritten.
  if (changed > max) return 0;
  int n = 0;
  for (int band = 0; band < kMaxBandSpans; ++band) {
    if (bands[band].start < 0) continue;
    const int y0 = band * kBandRows;
    // Joins a band's runs into one span: runs 4 to 8 and 20 to 24 become 4 to 24. The min trims
    // the bottom band, so height 66 leaves it 2 rows.
    out[n++] = rect(bands[band].start, y0, bands[band].end - bands[band].start,
                    std::min(kBandRows, height_ - y0));
  }
  return n;
}

}  // namespace vormelind
