/*
 * Draws the music tile: cover, texts, control buttons and, on the full page, volume and progress,
 * with a clock taking its place when nothing plays. Each update first steps the idle switch, then
 * redraws the music part if the service's revision moved, then advances the progress bar. The
 * music part keeps being drawn while the clock covers it, so it is current when it returns. Most
 * drawing steps remember what they last showed (cover key, icon, segment colours, position) and
 * skip unchanged parts. A tap goes from the button's callback to the service and redraws straight
 * away.
 */
#include "widgets/music_widget.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/platform_services.h"
#include "core/widget_types.h"
#include "music/music_service.h"
#include "ui/fonts.h"
#include "ui/image.h"
#include "ui/input_device.h"
#include "ui/label.h"
#include "ui/object.h"
#include "ui/runtime.h"
#include "widgets/music_content.h"
#include "widgets/pixel_canvas.h"
#include "widgets/tile_kit.h"

namespace vormelind {
namespace {

constexpr int32_t kIconCells = 9;
// The furthest a finger may move on either axis between press and release for the touch to count
// as a tap.
constexpr int32_t kTapSlackPx = 14;
constexpr int32_t kButtonRadiusPx = 14;
constexpr int32_t kButtonBorderPx = 2;
constexpr uint32_t kPrimaryIconColour = 0x231a08;
constexpr ui::Opa kDisabledOpa = 102;
constexpr uint32_t kFadeMs = 250;
constexpr int kProgressSegments = 29;
constexpr int32_t kSmallLabelWidth = 136;
constexpr int32_t kSmallLabelWidthAlone = 206;
constexpr int32_t kNoPosition = -1;
// Differs from kNoPosition, so update_progress can't take its early return for a missing player
// after a forced redraw.
constexpr int32_t kForcePosition = -2;

enum class IconArt : uint8_t { Plus, Minus, Previous, Play, Pause, Next };

using ArtRows = const char* const[kIconCells];
// The entries must stand in the order of IconArt, because paint_icon uses the enum value as the
// index.
constexpr ArtRows kArts[] = {
    {"...###...", "...###...", "...###...", "#########", "#########", "#########", "...###...",
     "...###...", "...###..."},
    {".........", ".........", ".........", "#########", "#########", "#########", ".........",
     ".........", "........."},
    {".##.....#", ".##....##", ".##...###", ".##..####", ".##.#####", ".##..####", ".##...###",
     ".##....##", ".##.....#"},
    {".#.......", ".##......", ".###.....", ".####....", ".#####...", ".####....", ".###.....",
     ".##......", ".#......."},
    {".##...##.", ".##...##.", ".##...##.", ".##...##.", ".##...##.", ".##...##.", ".##...##.",
     ".##...##.", ".##...##."},
    {"#.....##.", "##....##.", "###...##.", "####..##.", "#####.##.", "####..##.", "###...##.",
     "##....##.", "#.....##."},
};

class MusicWidget;

// One button with what it last showed. Its address is the event callback's user data, so it must
// not move once the callback is registered.
struct PlayerButton {
  MusicWidget* tile = nullptr;
  MusicCommand command = MusicCommand::PlayPause;
  ui::Object* button = nullptr;
  PixelCanvas icon;
  IconArt art = IconArt::Play;
  bool painted = false;
  bool enabled = true;
  bool primary = false;
  ui::Point press;
};

// The cover: RGB565 without alpha, a 32 x 32 grid scaled up.
struct CoverCanvas {
  // Allocated in make_cover and freed by the tile's destructor; null if the allocation failed, in
  // which case the tile works without a picture.
  uint8_t* pixels = nullptr;
  ui::ImageDescriptor image_dsc;
  ui::Image* image = nullptr;
  int32_t scale = 1;
};

class MusicWidget final : public Widget {
 public:
  ~MusicWidget() override {
    clock_.reset();
    std::free(cover_.pixels);
    for (PlayerButton& b : buttons_) free_pixel_canvas(b.icon);
  }

  void create(ui::Object& parent, WidgetSize size, const WidgetContext& context,
              const char* settings_json) override {
    context_ = context;
    size_ = size;
    full_ = size == WidgetSize::Full;
    english_ = is_english(context_);
    music_ = context_.sources != nullptr ? context_.sources->music : nullptr;
    parent_ = &parent;
    root_ = tile_root(parent);
    if (full_) {
      build_full();
    } else {
      build_small();
    }
    const uint32_t now = root_->runtime().now();
    idle_switch_.init(parse_music_options(settings_json), music_playing(music_), now);
    // The first choice between music and clock is made without a fade; the update after it draws
    // the music part in either case.
    show_idle_clock(false);
    update(now);
  }

  void update(uint32_t now_ms) override {
    // Kept for draw_music, which a tap can also call and which has no time of its own.
    now_ = now_ms;
    if (idle_switch_.step(music_playing(music_), now_ms)) show_idle_clock(true);
    // Once built, the clock is updated even while hidden, so it shows the right time when it fades
    // in.
    if (clock_ != nullptr) clock_->update(now_ms);
    const uint32_t revision = music_ != nullptr ? music_->revision : 0;
    if (!drawn_ || revision != revision_) {
      revision_ = revision;
      draw_music();
    }
    if (full_) update_progress(now_ms);
  }

  // Receives every event of the button but uses two: Pressed stores where the finger went down,
  // ShortClicked compares that with where it is now. A swipe or a move beyond the slack is
  // dropped: from x = 40, a release at 54 counts and one at 55 does not. A click without an input
  // device has no point to compare and goes through.
  void on_button_event(PlayerButton& b, ui::Event& e) {
    ui::InputDevice* input = e.input_device();
    if (e.code() == ui::EventCode::Pressed) {
      if (input != nullptr) b.press = input->point();
      return;
    }
    if (e.code() != ui::EventCode::ShortClicked || !b.enabled || music_ == nullptr) return;
    if (input != nullptr) {
      const ui::Point at = input->point();
      if (input->gesture_direction() != ui::Direction::None) return;
      if (std::abs(at.x - b.press.x) > kTapSlackPx || std::abs(at.y - b.press.y) > kTapSlackPx) {
        return;
      }
    }
    music_->control_current(b.command, -1);
    // Shows whatever the command has already changed, without waiting for the next update.
    draw_music();
  }

 private:
  // --- building
  ui::Label* text_label(uint32_t colour, int32_t x, int32_t y, int32_t width) {
    ui::Label* l = tile_label(*root_, &ui::kFontText29, colour);
    l->set_pos(x, y);
    l->set_size(width, ui::kFontText29.line_height);
    l->set_long_mode(ui::LongMode::Dots);
    return l;
  }

  void make_cover(int32_t x, int32_t y, int32_t scale) {
    cover_.scale = scale;
    cover_.image = ui::Image::create(*root_);
    cover_.image->set_pos(x, y);
    // Scale 5 gives 160 px a side and 51200 bytes, scale 2 gives 64 px and 8192 bytes.
    const int32_t side = kCoverCells * scale;
    const size_t bytes = static_cast<size_t>(side) * side * 2;
    cover_.pixels = static_cast<uint8_t*>(sim::alloc_large(bytes));
    // The image object stays without a source; draw_cover checks the same pointer before it
    // writes.
    if (cover_.pixels == nullptr) return;
    std::memset(cover_.pixels, 0, bytes);
    cover_.image_dsc = {ui::ColorFormat::Rgb565, side, side, side * 2, cover_.pixels, bytes};
    // The image is given a pointer to the descriptor, which in turn points to the pixels; both
    // belong to the tile, so they stay in place while it lives.
    cover_.image->set_source(&cover_.image_dsc);
  }

  void add_player_button(int32_t x, int32_t y, int32_t w, int32_t h, MusicCommand command,
                         IconArt art, int32_t scale, bool round, bool primary) {
    const WidgetTheme& theme = context_.theme;
    // buttons_ has five places and the full page uses all of them, so a sixth button needs a
    // larger array. A fixed array also keeps &b valid for the callback.
    PlayerButton& b = buttons_[button_count_++];
    b.tile = this;
    b.command = command;
    b.art = art;
    b.primary = primary;
    b.button = tile_object(*root_);
    b.button->add_flag(ui::ObjectFlag::Clickable);
    b.button->set_pos(x, y);
    b.button->set_size(w, h);
    b.button->set_radius(round ? ui::kRadiusCircle : kButtonRadiusPx);
    b.button->set_bg_color(primary ? theme.accent : theme.panel);
    b.button->set_bg_opa(ui::kOpaCover);
    b.button->set_border_color(primary ? theme.accent : theme.dim);
    b.button->set_border_width(primary ? 0 : kButtonBorderPx);
    b.button->add_event_callback(&MusicWidget::button_callback, ui::EventCode::All, &b);
    make_pixel_canvas(b.icon, *b.button, kIconCells, scale)->center();
    // Painting here sets painted, so draw_music repaints only when the icon or the enabled state
    // changes.
    paint_icon(b);
  }

  void build_full() {
    const WidgetTheme& theme = context_.theme;
    header_ = text_label(theme.dim, 16, 8, 288);
    make_cover(16, 44, 5);
    add_player_button(196, 44, 108, 56, MusicCommand::VolumeUp, IconArt::Plus, 3, false, false);
    volume_ = tile_label(*root_, &ui::kFontText29, theme.text);
    volume_->set_pos(196, 108);
    volume_->set_width(108);
    volume_->set_text_align(ui::TextAlign::Center);
    add_player_button(196, 148, 108, 56, MusicCommand::VolumeDown, IconArt::Minus, 3, false, false);
    title_ = text_label(theme.accent, 16, 214, 288);
    second_ = text_label(theme.text, 16, 246, 288);
    unlit_ = blend_colour(theme.panel, theme.dim, 35);
    for (int k = 0; k < kProgressSegments; ++k) {
      // 29 blocks of 8 px at a pitch of 10 run from x = 16 to 304, the same span as the 288 px
      // labels above.
      segments_.push_back(tile_block(*root_, 16 + 10 * k, 290, 8, 10, unlit_));
    }
    // Mirrors the colours the blocks were created with, so update_progress recolours only the ones
    // that differ.
    segment_colours_.assign(segments_.size(), unlit_);
    position_ = tile_label(*root_, &ui::kFontText29, theme.dim);
    position_->set_pos(16, 302);
    duration_ = tile_label(*root_, &ui::kFontText29, theme.dim);
    duration_->set_pos(164, 302);
    duration_->set_width(140);
    duration_->set_text_align(ui::TextAlign::Right);
    add_player_button(16, 346, 88, 80, MusicCommand::Previous, IconArt::Previous, 4, false, false);
    add_player_button(116, 340, 88, 92, MusicCommand::PlayPause, IconArt::Play, 5, false, true);
    add_player_button(216, 346, 88, 80, MusicCommand::Next, IconArt::Next, 4, false, false);
  }

  void build_small() {
    const WidgetTheme& theme = context_.theme;
    set_tile_panel(*root_, theme);
    make_cover(6, 6, 2);
    title_ = text_label(theme.text, 80, 6, kSmallLabelWidth);
    second_ = text_label(theme.dim, 80, 40, kSmallLabelWidth);
    // Must be the first button added here, since draw_music takes buttons_[0] as the small tile's
    // play button.
    add_player_button(222, 10, 56, 56, MusicCommand::PlayPause, IconArt::Play, 3, true, true);
  }

  // --- drawing
  void paint_icon(PlayerButton& b) {
    const uint16_t ink = rgb565(b.primary ? kPrimaryIconColour : context_.theme.text);
    CellPixel cells[kIconCells * kIconCells];
    const ArtRows& rows = kArts[static_cast<size_t>(b.art)];
    for (int32_t y = 0; y < kIconCells; ++y) {
      for (int32_t x = 0; x < kIconCells; ++x) {
        cells[y * kIconCells + x] = rows[y][x] == '#' ? CellPixel{ink, 255} : CellPixel{};
      }
    }
    paint_pixel_canvas(b.icon, cells);
    b.painted = true;
  }

  void draw_music() {
    drawn_ = true;
    draw_cover();
    const MusicTexts texts = music_texts(music_, full_, english_);
    set_text(*title_, texts.title);
    set_text(*second_, texts.second);
    if (header_ != nullptr) set_text(*header_, texts.header);
    const PlayerState* player = current_player(music_);
    const bool playing = music_playing(music_);
    for (size_t i = 0; i < button_count_; ++i) {
      PlayerButton& b = buttons_[i];
      const bool enabled = music_button_enabled(music_, b.command);
      IconArt art = b.art;
      // Only this button changes its picture: it shows what a tap would do, so pause while music
      // plays.
      if (b.command == MusicCommand::PlayPause) art = playing ? IconArt::Pause : IconArt::Play;
      // Repainting a canvas is skipped unless the icon or the enabled state differs from what is
      // on screen.
      if (b.painted && art == b.art && enabled == b.enabled) continue;
      b.art = art;
      b.enabled = enabled;
      b.button->set_opa(enabled ? ui::kOpaCover : kDisabledOpa);
      paint_icon(b);
    }
    if (!full_) {
      ui::Object& play = *buttons_[0].button;
      // Without a player the button is hidden and the labels take over its space: from x = 80 they
      // then end at 286 instead of 216, which is 6 px before the button.
      const int32_t width = player != nullptr ? kSmallLabelWidth : kSmallLabelWidthAlone;
      set_shown(play, player != nullptr);
      title_->set_width(width);
      second_->set_width(width);
    }
    if (volume_ != nullptr) set_text(*volume_, volume_text(player));
    // A new track can stand at the same second as the old one; without this, update_progress would
    // return early and leave the old duration on screen.
    shown_position_ = kForcePosition;
    if (full_) update_progress(now_);
  }

  // Repaints the picture only when its key changes, as filling the buffer touches every pixel.
  void draw_cover() {
    const std::string key = cover_key(music_);
    if (key == cover_key_) return;
    cover_key_ = key;
    if (cover_.pixels == nullptr) return;
    // The player is checked first because music_ may be null.
    const CoverImage* image = current_player(music_) != nullptr ? music_->current_cover() : nullptr;
    const CoverGrid grid = cover_grid(image, context_.theme);
    const int32_t side = kCoverCells * cover_.scale;
    for (int32_t y = 0; y < side; ++y) {
      for (int32_t x = 0; x < side; ++x) {
        const uint16_t colour =
            grid[static_cast<size_t>(y / cover_.scale) * kCoverCells + x / cover_.scale];
        std::memcpy(cover_.pixels + (static_cast<size_t>(y) * side + x) * 2, &colour, 2);
      }
    }
    // The pixels changed behind an unchanged source, so the image has to be told to redraw.
    cover_.image->invalidate();
  }

  // Runs on every update of the full page but goes on only when the position differs from the one
  // shown. Without a player it clears both texts and all segments once, then returns early until
  // something forces a redraw.
  void update_progress(uint32_t now_ms) {
    const PlayerState* player = current_player(music_);
    const int32_t position = player != nullptr ? player->position_now(now_ms) : kNoPosition;
    if (player == nullptr && shown_position_ == kNoPosition) return;
    if (player != nullptr && position == shown_position_) return;
    shown_position_ = position;
    // Any duration below 1 makes progress_segments return 0, so no segment is lit.
    const int32_t duration = player != nullptr ? player->duration_s : -1;
    set_text(*position_, position >= 0 ? format_duration(position) : "");
    set_text(*duration_, player != nullptr ? duration_text(position, duration) : "");
    const int lit = progress_segments(position, duration, kProgressSegments);
    for (size_t k = 0; k < segments_.size(); ++k) {
      const uint32_t colour = static_cast<int>(k) < lit ? context_.theme.accent : unlit_;
      if (segment_colours_[k] == colour) continue;
      segment_colours_[k] = colour;
      segments_[k]->set_bg_color(colour);
    }
  }

  static void set_text(ui::Label& label, const std::string& text) {
    // Leaves a label alone when its text is already right, which spares setting it again on every
    // redraw.
    if (label.text() != text) label.set_text(text);
  }

  // --- the idle clock
  void show_idle_clock(bool animate) {
    // Swaps two sibling objects, the music root and the clock's box, so that one is hidden while
    // the other shows. The one being hidden also has its fade stopped and its opacity restored;
    // otherwise a switch in the middle of a fade would bring it back half transparent later.
    ui::Runtime& runtime = root_->runtime();
    if (idle_switch_.idle) {
      // The clock is built the first time it is needed and kept afterwards.
      if (clock_box_ == nullptr) build_clock();
      root_->add_flag(ui::ObjectFlag::Hidden);
      clock_box_->remove_flag(ui::ObjectFlag::Hidden);
      runtime.stop_animations(root_);
      root_->set_opa(ui::kOpaCover);
      if (animate) {
        clock_box_->fade_in(kFadeMs);
      } else {
        clock_box_->set_opa(ui::kOpaCover);
      }
      return;
    }
    // No box means the clock has never been shown, so the music root was never hidden and nothing
    // has to be undone.
    if (clock_box_ == nullptr) return;
    clock_box_->add_flag(ui::ObjectFlag::Hidden);
    root_->remove_flag(ui::ObjectFlag::Hidden);
    runtime.stop_animations(clock_box_);
    clock_box_->set_opa(ui::kOpaCover);
    if (animate) {
      root_->fade_in(kFadeMs);
    } else {
      root_->set_opa(ui::kOpaCover);
    }
  }

  void build_clock() {
    // Set even if no clock widget can be created, so building is tried once and the box then
    // simply stays empty. It hangs on the parent, not on root_, because root_ is hidden while the
    // clock shows.
    clock_box_ = tile_root(*parent_);
    clock_.reset(create_widget("clock", static_cast<uint8_t>(size_)));
    if (clock_ != nullptr) clock_->create(*clock_box_, size_, context_, "{}");
  }

  static void button_callback(ui::Event& e) {
    // The user data is the PlayerButton registered in add_player_button, whose tile pointer leads
    // back to the object.
    auto* b = static_cast<PlayerButton*>(e.user_data());
    b->tile->on_button_event(*b, e);
  }

  WidgetSize size_ = WidgetSize::Small;
  bool full_ = false;
  bool english_ = false;
  // Borrowed from the context and never freed here; null when the context has no sources.
  MusicService* music_ = nullptr;
  ui::Object* parent_ = nullptr;
  IdleClockSwitch idle_switch_;
  std::unique_ptr<Widget> clock_;
  ui::Object* clock_box_ = nullptr;

  ui::Object* root_ = nullptr;
  ui::Label* header_ = nullptr;
  ui::Label* title_ = nullptr;
  ui::Label* second_ = nullptr;
  ui::Label* volume_ = nullptr;
  ui::Label* position_ = nullptr;
  ui::Label* duration_ = nullptr;
  std::vector<ui::Object*> segments_;
  // Same length and order as segments_.
  std::vector<uint32_t> segment_colours_;
  uint32_t unlit_ = 0;
  CoverCanvas cover_;
  std::string cover_key_;
  std::array<PlayerButton, 5> buttons_{};
  size_t button_count_ = 0;

  int32_t shown_position_ = kForcePosition;
  bool drawn_ = false;
  uint32_t revision_ = 0;
  uint32_t now_ = 0;
};

}  // namespace

// The caller owns the returned tile, which shows nothing until create has run.
Widget* make_music_widget() { return new MusicWidget(); }

}  // namespace vormelind
