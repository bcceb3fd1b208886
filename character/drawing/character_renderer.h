#pragma once

#include <array>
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
  void set_status_bits(uint16_t bits) { conditions_.status_bits = bits; }
  void set_worn(uint32_t mask) { conditions_.worn = mask; }
  void start_fireworks(uint32_t now_ms);
  void start_confetti(uint32_t now_ms);
  // Whether a lightning flash startled the character since the last call.
  bool take_startle();

  void blit_scaled_alpha(const DirtyRect& rect, int scale, uint16_t* dst_colour,
                         uint8_t* dst_alpha, int dst_stride) const;
  void blit_scaled(const DirtyRect& rect, uint16_t* dst, int dst_stride) const;

  // The alpha-mode finish: outline, picture shadow, appear dissolve (0 hidden
  // .. kFullyShown) and glints.
  struct Finish {
    bool outline = true;
    bool picture_shadow = true;
    int appear_level = kFullyShown;
    int glint_size = 0;
    int glint_count = 3;
  };
  void set_outline(bool on) { finish_.outline = on; }
  void set_picture_shadow(bool on) { finish_.picture_shadow = on; }
  void set_appear_level(int level);
  void set_glints(int size, int count);

  // The decoded body frame after fade, mirroring, gaze and trail, and where
  // squash puts its rows and columns (-1: none) and each source line.
  struct BaseFrame {
    std::vector<uint8_t> indices;
    std::vector<int16_t> rows;
    std::vector<int16_t> columns;
    std::vector<int16_t> inverse_rows;
    std::vector<int16_t> inverse_columns;
  };

  // Fireworks or confetti: on from start_ms until its length has passed.
  struct Burst {
    bool on = false;
    uint32_t start_ms = 0;
  };

  // What the view, the App, the tools and the tests read.
  int width() const { return width_; }
  int height() const { return height_; }
  int ground() const { return backdrop_.ground; }
  bool alpha_mode() const { return alpha_mode_; }
  const std::vector<uint16_t>& colour() const { return picture_.colour; }
  const std::vector<uint8_t>& alpha() const { return picture_.alpha; }
  // Per pixel in alpha mode: 1 body, 2 fireworks, 0 anything else.
  const std::vector<uint8_t>& pixel_kind() const { return picture_.kind; }
  const BaseFrame& base_frame() const { return base_; }
  bool is_placement_active(int placement) const;
  int drawn_placements() const { return placements_.drawn; }
  uint16_t status_bits() const { return conditions_.status_bits; }
  uint32_t worn() const { return conditions_.worn; }
  const Finish& finish() const { return finish_; }
  const Burst& fireworks() const { return fireworks_; }
  const Burst& confetti() const { return confetti_; }

 private:
  static constexpr uint8_t kKindBody = 1;
  static constexpr uint8_t kKindEffect = 2;
  static constexpr uint8_t kAlphaOpaque = 255;

  // The planes of this picture and of the one before, which dirty_rects compares.
  struct Picture {
    std::vector<uint16_t> colour;
    std::vector<uint16_t> previous_colour;
    std::vector<uint8_t> alpha;
    std::vector<uint8_t> previous_alpha;
    std::vector<uint8_t> kind;
    // Alpha mode, one pixel of border all round: 1 where a pixel draws the
    // outline around itself, kept as pixels are drawn so the outline needs
    // no colour test.
    std::vector<uint8_t> rim_source;
  };
  // Fixed by the definition at bind.
  struct Backdrop {
    std::vector<uint16_t> colour;
    std::vector<uint8_t> shadow_alpha;
    std::vector<uint16_t> shadow_picture;  // shadow_colour wherever shadow_alpha shows
    int ground = 0;
    uint16_t outline_colour = 0;
    uint16_t shadow_colour = 0;
  };
  // Per palette index, so that drawing tests nothing but the index per pixel.
  struct PaletteTable {
    std::array<uint16_t, 256> colour{};
    std::array<uint8_t, 256> shown{};
    std::array<uint8_t, 256> rim_source{};
  };
  // Reused buffers, kept to avoid allocating per picture.
  struct Scratch {
    std::vector<uint8_t> frame;
    std::vector<uint8_t> gaze;
    std::vector<uint8_t> part;
    std::vector<int16_t> squash_entries;
  };
  // Per placement: its accessory (-1 none, -2 unknown) and whether it shows.
  struct Placements {
    std::vector<int8_t> accessory;
    std::vector<uint8_t> active;
    int drawn = 0;
  };
  // What the placements are chosen by.
  struct Conditions {
    WeatherOutfit props{};
    uint32_t worn = 0;
    uint16_t status_bits = 0;
  };
  struct Thunder {
    uint32_t random = 0x5EED1234;
    uint32_t next_flash_ms = 0;
    int bolt_column = 0;
    bool startle_pending = false;
    bool startled = true;  // this flash has already startled
  };

  int pixel_at(int x, int y) const { return x + y * width_; }
  int rim_at(int x, int y) const { return x + 1 + (y + 1) * (width_ + 2); }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  void set_effect_pixel(int x, int y, uint16_t colour);
  void set_drawn_pixel(int x, int y, uint16_t colour, uint8_t kind);
  void set_drawn_pixel(int x, int y, uint16_t colour, uint8_t kind, bool bright);
  // Mixes colour over the pixel by blend_rgb565; outside: nothing.
  void blend_pixel(int x, int y, uint16_t colour, int alpha);
  int effect_ground() const;
  const CharacterTraits* traits() const { return def_ != nullptr ? def_->traits : nullptr; }

  // The steps of one picture, in the order render runs them.
  void build_squash_maps(int32_t squash);
  void choose_placements(uint8_t mood);
  void draw_base(const AnimPose& pose, uint8_t mood);
  void clear_picture();
  void draw_stars(uint32_t now_ms);
  void draw_weather(uint32_t now_ms);
  void draw_fireworks(uint32_t now_ms);
  void draw_placements(int pass, const AnimPose& pose, uint8_t mood, uint32_t now_ms);
  void draw_body(const AnimPose& pose);
  void draw_body_row(const uint8_t* source, int first, int end, int shift, int y);
  void draw_dot(const AnimPose& pose);
  void draw_confetti(uint32_t now_ms);
  void finish_alpha(const AnimPose& pose);

  void bind_placements();
  void bind_background();
  static PaletteTable palette_table(std::span<const uint16_t> palette);
  bool placement_active(int placement, uint8_t mood) const;
  bool placement_conditions(int placement) const;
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
  void draw_glints();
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
  bool changed_band(int y0, int band_height) const;
  bool changed_chunk(int x0, int y0, int band_height) const;
  int band_rects(const BandSpan* bands, DirtyRect* out, int max) const;

  const CharacterDef* def_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  bool alpha_mode_ = false;
  bool full_redraw_ = true;
  uint8_t effect_mask_ = 0;  // 1 while fireworks draw: their pixels count as effect
  Picture picture_;
  Backdrop backdrop_;
  PaletteTable body_palette_;
  PaletteTable part_palette_;
  BaseFrame base_;
  Scratch scratch_;
  Placements placements_;
  Conditions conditions_;
  Burst fireworks_;
  Burst confetti_;
  Thunder thunder_;
  Finish finish_;
};

}  // namespace vormelind
