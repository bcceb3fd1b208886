/*
 * Builds the timer tile in its full or small layout, keeps it in step with the timer service, and
 * turns touches into calls on that service. create sets up the objects and runs the first update;
 * each later update compares fresh values with the last drawn ones and touches only what differs.
 * Input handlers change the service but do not redraw: the result shows at the next update,
 * through a new version number or changed time values. The pixel buffer of the phase picture
 * belongs to the tile and is freed with it.
 */
#include "widgets/timer_widget.h"

#include <array>
#include <vector>

#include "assistant/timer_documents.h"
#include "assistant/timer_service.h"
#include "ui/display.h"
#include "ui/fonts.h"
#include "ui/image.h"
#include "ui/input_device.h"
#include "ui/label.h"
#include "ui/object.h"
#include "ui/runtime.h"
#include "widgets/tile_kit.h"
#include "widgets/timer_content.h"

namespace vormelind {
namespace {

constexpr uint32_t kHoldResetMs = 1000;
constexpr int32_t kMsPerMinute = 60000;
constexpr ui::Opa kBlinkOpa = 51;
constexpr ui::Opa kLockedModeOpa = 102;
constexpr int32_t kButtonBorderPx = 3;
constexpr int kFullSegments = 20;
constexpr int kSmallSegments = 24;
constexpr uint32_t kUnknownColour = 0xffffffff;  // no 0xRRGGBB colour has it

// The fields fall into three groups: what create fixes for the tile's life, the press being
// tracked, and what was last drawn. The last group starts with values that no real result equals,
// or with a false flag, so the first update with a timer draws everything.
class TimerWidget final : public Widget {
 public:
  // The picture's buffer is allocated apart from the UI objects, so it has to be released here.
  ~TimerWidget() override { free_pixel_canvas(picture_); }

  void create(ui::Object& parent, WidgetSize size, const WidgetContext& context,
              const char* settings_json) override {
    context_ = context;
    full_ = size == WidgetSize::Full;
    english_ = is_english(context_);
    parse_timer_options(settings_json != nullptr ? settings_json : "", options_);
    timer_ = context_.sources != nullptr ? context_.sources->timer : nullptr;
    frame_colour_ = context_.theme.accent;
    // The options, the language and this colour must be set before either builder runs, because
    // the builders read them for preset labels, texts and segments.
    off_colour_ = bar_off_colour(context_.theme, full_);
    root_ = tile_root(parent);
    if (full_) {
      build_full();
    } else {
      build_small();
    }
    update(root_->runtime().now());
  }

  void update(uint32_t now_ms) override {
    // Without a timer service the tile stays as it was built, with "--:--" for the time.
    if (timer_ == nullptr) return;
    const TimerService& timer = *timer_;
    const bool blink = countdown_blink(timer, now_ms);
    const uint32_t seconds = shown_seconds(timer, now_ms);
    const int lit = lit_segments(timer, now_ms, static_cast<int>(segments_.size()));
    // Texts, colours and dots depend on the service's state, so they are redrawn only when its
    // version differs. This has to come before the check of lit below, since draw_face resets lit_
    // to have the bar coloured again.
    if (!drawn_ || timer.version != version_) {
      drawn_ = true;
      version_ = timer.version;
      draw_face(timer_face(timer, context_.theme, full_, english_));
    }
    if (seconds != seconds_) {
      seconds_ = seconds;
      time_->set_text(countdown_text(seconds));
    }
    // blink_ holds -1, 0 or 1, so the first comparison differs whichever way the blink stands.
    if (blink_ != (blink ? 1 : 0)) {
      blink_ = blink ? 1 : 0;
      time_->set_text_opa(blink ? kBlinkOpa : ui::kOpaCover);
    }
    if (lit != lit_) {
      lit_ = lit;
      colour_segments();
    }
  }

 private:
  // The values are indexes into buttons_, which has eight places. Timer and Pomodoro must stay 0
  // and 1, as draw_full_controls reaches them by plain index, and the presets must stay
  // consecutive, as they are computed from Preset1.
  enum class Button : uint8_t { Timer, Pomodoro, Minus, Plus, Skip, Preset1, Preset2, Preset3 };

  // --- building
  ui::Object* make_button(Button which, int32_t x, int32_t y, int32_t w, int32_t h) {
    const WidgetTheme& theme = context_.theme;
    ui::Object* b = tile_object(*root_);
    b->add_flag(ui::ObjectFlag::Clickable);
    b->set_pos(x, y);
    b->set_size(w, h);
    b->set_bg_color(theme.panel);
    b->set_bg_opa(ui::kOpaCover);
    b->set_border_color(theme.dim);
    b->set_border_width(kButtonBorderPx);
    b->set_border_color(theme.accent, ui::State::Pressed);
    // All events arrive at one handler, and button_event picks out the few that count.
    b->add_event_callback(&TimerWidget::on_button, ui::EventCode::All, this);
    buttons_[static_cast<size_t>(which)] = b;
    return b;
  }

  ui::Label* button_label(ui::Object& button, const char* text) {
    ui::Label* l = tile_label(button, &ui::kFontText29, context_.theme.text, text);
    l->center();
    return l;
  }

  void take_area_input(ui::Object& area) {
    area.add_flag(ui::ObjectFlag::Clickable);
    // With the bubble flag removed, swipes end at this area and do not reach its parent. swipe()
    // then passes the sideways ones on itself.
    area.remove_flag(ui::ObjectFlag::GestureBubble);
    area.add_event_callback(&TimerWidget::on_area, ui::EventCode::All, this);
  }

  void build_segments(ui::Object& parent, int count, int32_t x0, int32_t step, int32_t y, int32_t w,
                      int32_t h) {
    for (int k = 0; k < count; ++k) {
      segments_.push_back(tile_block(parent, x0 + step * k, y, w, h, off_colour_));
    }
    // Records the colour each segment was built with, at the same index, so that colour_segments
    // can skip those already right.
    segment_colours_.assign(segments_.size(), off_colour_);
  }

  void build_dots(int32_t side, int32_t x0, int32_t step, int32_t y) {
    for (int i = 0; i < kTimerDots; ++i) {
      dots_[i] = tile_block(*root_, x0 + step * i, y, side, side, context_.theme.panel);
      // Dots stay hidden until draw_dots finds them in use; outside Pomodoro mode they all remain
      // so.
      dots_[i]->add_flag(ui::ObjectFlag::Hidden);
    }
  }

  void build_full() {
    const WidgetTheme& theme = context_.theme;
    mode_labels_[0] = button_label(*make_button(Button::Timer, 20, 14, 138, 44), "Timer");
    mode_labels_[1] = button_label(*make_button(Button::Pomodoro, 162, 14, 138, 44), "Pomodoro");

    ui::Object* area = tile_object(*root_);
    area->set_pos(0, 64);
    area->set_size(320, 268);
    take_area_input(*area);
    // Twelve cells at scale 5 make a 60-pixel picture, which ends at 62, just above the phase text
    // at 66.
    make_pixel_canvas(picture_, *area, kPhaseArtCells, 5)->align(ui::Align::TopMid, 0, 2);
    phase_ = tile_label(*area, &ui::kFontText29, theme.accent);
    phase_->set_width(300);
    phase_->set_text_align(ui::TextAlign::Center);
    phase_->align(ui::Align::TopMid, 0, 66);
    time_ = tile_label(*area, &ui::kFontDigits60, theme.text, "--:--");
    time_->align(ui::Align::TopMid, 0, 92);
    // Twenty segments of 12 pixels, 14 apart, run from 21 to 299 and so leave 21 pixels on either
    // side of the 320-pixel area.
    build_segments(*area, kFullSegments, 21, 14, 214, 12, 10);
    hint_ = tile_label(*area, &ui::kFontText29, theme.dim);
    hint_->set_width(310);
    hint_->set_text_align(ui::TextAlign::Center);
    hint_->align(ui::Align::TopMid, 0, 232);

    ui::Object* minus = make_button(Button::Minus, 20, 338, 136, 58);
    tile_block(*minus, 0, 0, 30, 6, theme.text)->center();
    ui::Object* plus = make_button(Button::Plus, 164, 338, 136, 58);
    tile_block(*plus, 0, 0, 30, 6, theme.text)->center();
    tile_block(*plus, 0, 0, 6, 30, theme.text)->center();
    // The presets share the bottom row with the round dots and the Skip button. The mode decides
    // which set is visible, and drawing a face switches between them.
    for (int i = 0; i < 3; ++i) {
      const auto which = static_cast<Button>(static_cast<int>(Button::Preset1) + i);
      ui::Object* preset = make_button(which, 20 + 96 * i, 404, 88, 44);
      button_label(*preset, tile_text("%u min", unsigned{options_.presets[i]}).c_str());
    }
    build_dots(20, 20, 26, 416);
    button_label(*make_button(Button::Skip, 192, 404, 108, 44),
                 pick_text(english_, "Weiter »", "Skip »"));
  }

  void build_small() {
    const WidgetTheme& theme = context_.theme;
    set_tile_panel(*root_, theme);
    take_area_input(*root_);
    make_pixel_canvas(picture_, *root_, kPhaseArtCells, 4)->set_pos(10, 8);
    time_ = tile_label(*root_, &ui::kFontDigits30, theme.text, "--:--");
    time_->set_pos(70, 4);
    phase_ = tile_label(*root_, &ui::kFontText29, theme.text);
    phase_->set_pos(194, 6);
    phase_->set_width(84);
    phase_->set_text_align(ui::TextAlign::Right);
    // The x position is only a placeholder, because it depends on the number of rounds; draw_dots
    // sets the real one.
    build_dots(10, 0, 0, 42);
    hint_ = tile_label(*root_, &ui::kFontText29, theme.dim);
    hint_->set_pos(194, 34);
    hint_->set_width(84);
    hint_->set_text_align(ui::TextAlign::Right);
    build_segments(*root_, kSmallSegments, 13, 11, 68, 9, 4);
  }

  // --- drawing
  void draw_face(const TimerFace& face) {
    phase_colour_ = face.phase_colour;
    // The frame colour is fixed in create, so the cells can change only with the kind of art, and
    // repainting is skipped while that stays the same.
    if (!art_painted_ || face.art != art_) {
      art_painted_ = true;
      art_ = face.art;
      const auto cells = phase_art_pixels(face.art, frame_colour_);
      paint_pixel_canvas(picture_, cells.data());
    }
    time_->set_text_color(face.time_colour);
    segment_colours_.assign(segments_.size(), kUnknownColour);
    // No count equals -1, so update calls colour_segments after every new face, even if the number
    // of lit segments is the same. That matters when only the phase colour has changed.
    lit_ = -1;
    phase_->set_text(face.phase_text);
    phase_->set_text_color(face.phase_text_colour);
    hint_->set_text(face.hint);
    if (full_) draw_full_controls(face);
    draw_dots(face);
  }

  void draw_full_controls(const TimerFace& face) {
    const WidgetTheme& theme = context_.theme;
    const int current = face.pomodoro ? 1 : 0;
    for (int i = 0; i < 2; ++i) {
      ui::Object* b = buttons_[i];
      const bool on = i == current;
      b->set_bg_color(on ? face.phase_colour : theme.panel);
      b->set_border_color(on ? face.phase_colour : theme.dim);
      // This only dims the other mode's button. The lock itself is the Idle check in button_event.
      b->set_opa(!on && face.mode_locked ? kLockedModeOpa : ui::kOpaCover);
      mode_labels_[i]->set_text_color(on ? kModeLabelOnColour : theme.text);
    }
    for (int i = 0; i < 3; ++i) {
      set_shown(*buttons_[static_cast<size_t>(Button::Preset1) + i], !face.pomodoro);
    }
    set_shown(*buttons_[static_cast<size_t>(Button::Skip)], face.pomodoro);
  }

  void draw_dots(const TimerFace& face) {
    for (int i = 0; i < kTimerDots; ++i) {
      const TimerDot& dot = face.dots[i];
      ui::Object& o = *dots_[i];
      set_shown(o, dot.shown);
      if (!dot.shown) continue;
      // The row is aligned to the right: 4 rounds start at 282 - 56 = 226 and put the dots at 226,
      // 240, 254 and 268. The last 10-pixel dot ends at 278 for any number of rounds, level with
      // the right edge of the phase text.
      if (!full_) o.set_pos(282 - face.rounds_shown * 14 + 14 * i, 42);
      o.set_bg_color(dot.fill);
      o.set_border_width(dot.border_width);
      o.set_border_color(dot.border_colour);
    }
  }

  void colour_segments() {
    for (size_t k = 0; k < segments_.size(); ++k) {
      // Segments left of the lit count take the phase colour. The stored colour is compared first,
      // so a bar that grows by one segment normally changes just one object.
      const uint32_t colour = static_cast<int>(k) < lit_ ? phase_colour_ : off_colour_;
      if (segment_colours_[k] == colour) continue;
      segment_colours_[k] = colour;
      segments_[k]->set_bg_color(colour);
    }
  }

  static void set_shown(ui::Object& o, bool shown) {
    if (shown) {
      o.remove_flag(ui::ObjectFlag::Hidden);
    } else {
      o.add_flag(ui::ObjectFlag::Hidden);
    }
  }

  // --- input
  static void on_area(ui::Event& e) { static_cast<TimerWidget*>(e.user_data())->area_event(e); }
  static void on_button(ui::Event& e) { static_cast<TimerWidget*>(e.user_data())->button_event(e); }

  // Reads the timer without a check, so callers must have ruled out null; both event handlers do
  // so on entry. A step of 5 gives 300000 ms.
  int32_t step_ms() const { return int32_t{timer_->config.step} * kMsPerMinute; }

  void area_event(ui::Event& e) {
    if (timer_ == nullptr) return;
    const uint32_t now = root_->runtime().now();
    switch (e.code()) {
      // Each press starts with fresh flags, which the later events of the same touch use to decide
      // whether it was a swipe, a hold or a tap.
      case ui::EventCode::Pressed:
        press_ms_ = now;
        gesture_seen_ = false;
        hold_done_ = false;
        return;
      case ui::EventCode::Gesture:
        gesture_seen_ = true;
        swipe(now);
        return;
      case ui::EventCode::LongPressedRepeat:
        // The reset fires at the first repeat event at least 1000 ms after the press, once per
        // press, and not after a swipe. The unsigned difference stays right when the millisecond
        // clock wraps.
        if (gesture_seen_ || hold_done_ || now - press_ms_ < kHoldResetMs) return;
        hold_done_ = true;
        timer_->reset(now);
        return;
      case ui::EventCode::ShortClicked:
        // A touch that already counted as a swipe must not also start or pause the timer.
        if (gesture_seen_) return;
        // While an alert waits, a tap only confirms it; the timer starts with the next tap.
        if (timer_->alert != TimerEvent::None) {
          timer_->acknowledge();
        } else {
          timer_->toggle(now);
        }
        return;
      default:
        return;
    }
  }

  // Up and down change the time; sideways belongs to the pages around the tile.
  void swipe(uint32_t now) {
    ui::InputDevice* input = root_->runtime().active_input_device();
    if (input == nullptr) return;
    switch (input->gesture_direction()) {
      case ui::Direction::Top:
        timer_->adjust(step_ms(), now);
        return;
      case ui::Direction::Bottom:
        timer_->adjust(-step_ms(), now);
        return;
      case ui::Direction::Left:
      case ui::Direction::Right:
        // The area no longer bubbles gestures, so a sideways swipe is sent to the screen by hand,
        // with the input device as its parameter.
        root_->display().screen().send_event(ui::EventCode::Gesture, input);
        return;
      case ui::Direction::None:
        return;
    }
  }

  void button_event(ui::Event& e) {
    if (timer_ == nullptr) return;
    const Button which = button_of(e.target());
    const bool repeat = e.code() == ui::EventCode::LongPressedRepeat;
    if (e.code() != ui::EventCode::ShortClicked && !repeat) return;
    // Holding repeats only on minus and plus, where each repeat event adds another step. The other
    // buttons act on a short click alone.
    if (repeat && which != Button::Minus && which != Button::Plus) return;
    const uint32_t now = root_->runtime().now();
    switch (which) {
      case Button::Minus:
        timer_->adjust(-step_ms(), now);
        return;
      case Button::Plus:
        timer_->adjust(step_ms(), now);
        return;
      case Button::Skip:
        timer_->skip(now);
        return;
      case Button::Preset1:
      case Button::Preset2:
      case Button::Preset3: {
        // Turns the button into a preset index by its distance from Preset1: Preset3 gives 2.
        const size_t i = static_cast<size_t>(which) - static_cast<size_t>(Button::Preset1);
        timer_->set_timer(uint32_t{options_.presets[i]} * kMsPerMinute, now);
        return;
      }
      case Button::Timer:
      case Button::Pomodoro: {
        const TimerMode named = which == Button::Timer ? TimerMode::Timer : TimerMode::Pomodoro;
        // The mode changes only while the timer is idle, so a running or paused countdown is not
        // lost to a stray tap. Choosing the current mode does nothing.
        if (named != timer_->mode && timer_->state == TimerState::Idle) {
          timer_->set_mode(named, now);
        }
        return;
      }
    }
  }

  Button button_of(const ui::Object& target) const {
    for (size_t i = 0; i < buttons_.size(); ++i) {
      if (buttons_[i] == &target) return static_cast<Button>(i);
    }
    return Button::Timer;
  }

  bool full_ = false;
  bool english_ = false;
  TimerOptions options_;
  // Taken from the context's sources and not deleted by the tile; null if the context brings no
  // timer.
  TimerService* timer_ = nullptr;
  uint32_t frame_colour_ = 0;
  uint32_t off_colour_ = 0;
  uint32_t phase_colour_ = 0;

  ui::Object* root_ = nullptr;
  std::array<ui::Object*, 8> buttons_{};
  std::array<ui::Label*, 2> mode_labels_{};
  ui::Label* phase_ = nullptr;
  ui::Label* time_ = nullptr;
  ui::Label* hint_ = nullptr;
  std::array<ui::Object*, kTimerDots> dots_{};
  std::vector<ui::Object*> segments_;
  std::vector<uint32_t> segment_colours_;
  PixelCanvas picture_;
  PhaseArt art_ = PhaseArt::Hourglass;
  bool art_painted_ = false;

  uint32_t press_ms_ = 0;
  bool gesture_seen_ = false;
  bool hold_done_ = false;

  bool drawn_ = false;
  uint32_t version_ = 0;
  uint32_t seconds_ = 0xffffffff;  // unknown until drawn
  int blink_ = -1;
  int lit_ = -1;
};

}  // namespace

Widget* make_timer_widget() { return new TimerWidget(); }

}  // namespace vormelind
