#pragma once

#include <cstdint>
#include <vector>

#include "character/character_def.h"
#include "character/drawing/dirty_rect.h"
#include "character/motion/anim_pose.h"
#include "core/weather_outfit.h"

namespace vormelind {

// Draws one AnimPose of a CharacterDef at the definition's own size into an
// RGB565 colour plane and, in alpha mode, an alpha plane, and reports which
// rectangles changed since the previous picture. Main thread only.
class CharacterRenderer {
 public:
  static constexpr int kMaxDirtyRects = 30;
  static constexpr uint32_t kFireworksMs = 4200;
  static constexpr uint32_t kConfettiMs = 3200;
  static constexpr int kFullyShown = 8;

  void bind(const CharacterDef* def);
  void set_alpha_mode(bool on);

  void render(const AnimPose& pose, uint8_t mood, uint32_t now_ms);
  void render_pose(uint16_t frame, uint8_t mood, int32_t x, int32_t y, uint32_t now_ms);

  // Up to max changed rectangles; 0 without a definition or with max < 1.
  int dirty_rects(DirtyRect* out, int max);
  // Longest wait before the next render while the pose stays the same.
  uint32_t frame_interval(uint32_t now_ms) const;

  void set_props(const WeatherOutfit& outfit, uint32_t now_ms);
  void set_status_bits(uint16_t bits) { status_bits_ = bits; }
  void set_worn(uint32_t mask) { worn_ = mask; }
  void start_fireworks(uint32_t now_ms);
  void start_confetti(uint32_t now_ms);
  // Whether a lightning flash startled the character since the last call.
  bool take_startle();

  void blit_scaled_alpha(const DirtyRect& rect, int scale, uint16_t* dst_colour,
                         uint8_t* dst_alpha, int dst_stride) const;
  void blit_scaled(const DirtyRect& rect, uint16_t* dst, int dst_stride) const;
  // Per channel (alpha * colour + (256 - alpha) * old) >> 8; outside: nothing.
  void blend_pixel(int x, int y, uint16_t colour, int alpha);

  // The steps of one picture that the tests check on their own.
  void build_squash_maps(int32_t squash);
  void choose_placements(uint8_t mood);
  bool placement_active(int placement, uint8_t mood) const;
  bool placement_conditions(int placement) const;

  // What the view and the tests read and set.
  const CharacterDef* def() const { return def_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int ground() const { return ground_; }
  bool alpha_mode() const { return alpha_mode_; }
  const std::vector<uint16_t>& colour() const { return colour_; }
  const std::vector<uint8_t>& alpha() const { return alpha_; }
  const std::vector<uint8_t>& pixel_kind() const { return pixel_kind_; }
  const std::vector<uint16_t>& background() const { return background_; }
  const std::vector<uint8_t>& frame_indices() const { return frame_indices_; }
  const std::vector<int16_t>& row_map() const { return row_map_; }
  const std::vector<int16_t>& column_map() const { return column_map_; }
  const std::vector<int16_t>& inverse_row_map() const { return inverse_row_map_; }
  const std::vector<int16_t>& inverse_column_map() const { return inverse_column_map_; }
  bool is_placement_active(int placement) const;
  int drawn_placements() const { return drawn_placements_; }
  const WeatherOutfit& props() const { return props_; }
  uint32_t worn() const { return worn_; }
  uint16_t status_bits() const { return status_bits_; }
  bool fireworks_on() const { return fireworks_on_; }
  uint32_t fireworks_start() const { return fireworks_start_; }
  bool confetti_on() const { return confetti_on_; }
  uint32_t confetti_start() const { return confetti_start_; }
  int appear_level() const { return appear_level_; }
  void set_appear_level(int level);
  int glint_size() const { return glint_size_; }
  int glint_count() const { return glint_count_; }
  void set_glints(int size, int count);
  void set_outline(bool on) { outline_on_ = on; }
  void set_picture_shadow(bool on) { picture_shadow_on_ = on; }

 private:
  static constexpr uint8_t kKindBody = 1;
  static constexpr uint8_t kAlphaOpaque = 255;

  int pixel_at(int x, int y) const { return x + y * width_; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  void set_effect_pixel(int x, int y, uint16_t colour);
  void set_drawn_pixel(int x, int y, uint16_t colour, uint8_t kind);
  int effect_ground() const;
  const CharacterTraits* traits() const { return def_ != nullptr ? def_->traits : nullptr; }

  // The other steps of one picture, in the order render runs them.
  void draw_base(const AnimPose& pose, uint8_t mood);
  void draw_placements(int pass, const AnimPose& pose, uint8_t mood, uint32_t now_ms);
  void finish_alpha(const AnimPose& pose);
  void draw_glints();
  void draw_confetti(uint32_t now_ms);
  void draw_fireworks(uint32_t now_ms);
  void draw_weather(uint32_t now_ms);

  void bind_placements();
  void bind_background();
  void clear_picture();
  void draw_stars(uint32_t now_ms);
  void draw_body(const AnimPose& pose);
  void draw_dot(const AnimPose& pose);
  void apply_fade(const AnimPose& pose);
  void mirror_rows();
  void apply_gaze(const AnimPose& pose);
  void apply_motion_trail(const AnimPose& pose);
  bool any_placement_active() const;
  void draw_one_placement(int placement, const AnimPose& pose, uint8_t mood, uint32_t now_ms);
  void build_squash_rows(int32_t squash, int listed);
  void build_squash_columns(int32_t squash, int listed_pairs);
  void build_inverse_maps();
  void draw_outline();
  void soften_edges(const AnimPose& pose);
  void dissolve();
  void draw_rocket(int index, uint32_t elapsed_ms);
  void draw_fog(uint32_t now_ms);
  void draw_rain(uint32_t now_ms);
  void draw_snow(uint32_t now_ms);
  void draw_leaves(uint32_t now_ms);
  void draw_thunder(uint32_t now_ms);
  uint32_t next_thunder_random();
  // Changed columns of one 4-row band: first run's start to last run's end.
  struct BandSpan {
    int start = -1;
    int end = -1;
  };
  static constexpr int kMaxBandSpans = 64;
  bool changed_chunk(int x0, int y0, int band_height) const;
  int band_rects(const BandSpan* bands, DirtyRect* out, int max) const;

  const CharacterDef* def_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int ground_ = 0;
  std::vector<uint16_t> colour_;
  std::vector<uint16_t> previous_colour_;
  std::vector<uint16_t> background_;
  std::vector<uint8_t> frame_indices_;
  std::vector<uint8_t> scratch_;
  std::vector<int16_t> row_map_;
  std::vector<int16_t> column_map_;
  std::vector<int16_t> inverse_row_map_;
  std::vector<int16_t> inverse_column_map_;
  bool full_redraw_ = true;
  int drawn_placements_ = 0;
  WeatherOutfit props_{};
  uint32_t worn_ = 0;
  std::vector<int8_t> placement_accessory_;
  std::vector<uint8_t> placement_active_;
  uint32_t confetti_start_ = 0;
  bool confetti_on_ = false;
  uint32_t thunder_random_ = 0x5EED1234;
  uint32_t next_flash_ = 0;
  int bolt_column_ = 0;
  bool startle_pending_ = false;
  bool flash_startled_ = true;
  uint16_t status_bits_ = 0;
  bool fireworks_on_ = false;
  uint32_t fireworks_start_ = 0;
  bool alpha_mode_ = false;
  uint8_t effect_mask_ = 0;
  bool outline_on_ = true;
  bool picture_shadow_on_ = true;
  uint16_t outline_colour_ = 0;
  uint16_t shadow_colour_ = 0;
  int appear_level_ = kFullyShown;
  int glint_size_ = 0;
  int glint_count_ = 3;
  std::vector<uint8_t> alpha_;
  std::vector<uint8_t> previous_alpha_;
  std::vector<uint8_t> shadow_alpha_;
  std::vector<uint8_t> pixel_kind_;
  std::vector<uint8_t> part_pixels_;
  std::vector<uint8_t> gaze_scratch_;
  std::vector<int16_t> squash_entries_;
};

}  // namespace vormelind
