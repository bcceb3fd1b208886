/*
 * Shows one Home Assistant entity as a tile that can be tapped, with a small switch or pill or
 * with a large round button. The build methods create the objects and set tap_target_, to which
 * after_build attaches the tap callback. update and a valid tap both lead to render, which asks
 * ha_switch_face for the present state and redraws when its key has changed. A refused request is
 * remembered in failed_tap_ and failed_at_, and refresh_ keeps update rendering until a failure
 * has passed.
 */
#include "widgets/ha_switch_widget.h"

#include <cstdlib>
#include <string>

#include "core/entity_ids.h"
#include "core/text_helpers.h"
#include "home_assistant/home_assistant_source.h"
#include "ui/fonts.h"
#include "ui/image.h"
#include "ui/input_device.h"
#include "ui/label.h"
#include "ui/object.h"
#include "ui/runtime.h"
#include "ui/text_layout.h"
#include "widgets/ha_icon.h"
#include "widgets/ha_tile_content.h"
#include "widgets/ha_tile_widget.h"
#include "widgets/tile_kit.h"

namespace vormelind {
namespace {

// A release further than this from the press is a drag, not a tap.
constexpr int32_t kTapSlackPx = 12;
// A refused tap shows as failed for a little longer than this.
constexpr uint32_t kRefusedShownMs = 4000;
constexpr int32_t kSmallLeftPx = 80;
constexpr int32_t kSmallTitleTopPx = 6;
constexpr int32_t kSmallTextWidth = 128;
// Half the 34 pixel height of the control, which gives it round ends.
constexpr int32_t kTrackRadiusPx = 17;
constexpr uint32_t kTrackOffColour = 0x14172e;
constexpr uint32_t kKnobOnColour = 0xffffff;
constexpr uint32_t kKnobOffColour = 0x3a3f66;
constexpr uint32_t kPillTextColour = 0x231a08;
constexpr int32_t kButtonBorderPx = 6;

class HaSwitchWidget final : public HaTileWidget {
 public:
  void update(uint32_t now_ms) override {
    now_ = now_ms;
    // A failure ends by the passing of time, without a new revision, so refresh_ and failed_tap_
    // keep the tile rendering until it is gone.
    if (!take_revision() && !refresh_ && !failed_tap_) return;
    // The unsigned difference stays right when the millisecond counter wraps. A tap refused at
    // 10000 still shows at 14000 and is dropped by the first update after that.
    if (failed_tap_ && now_ms - failed_at_ > kRefusedShownMs) failed_tap_ = false;
    render();
    drawn_ = true;
  }

 private:
  // --- building
  void after_build() override {
    // tap_target_ is set by build_small or build_full, so one of them must have run before this.
    tap_target_->add_flag(ui::ObjectFlag::Clickable);
    tap_target_->add_event_callback(&HaSwitchWidget::on_tap_event, ui::EventCode::All, this);
  }

  void build_small() override {
    const WidgetTheme& theme = context_.theme;
    tap_target_ = root_;
    set_tile_panel(*root_, theme);
    make_ha_icon_view(icon_, *root_, 4)->align(ui::Align::LeftMid, 8, 0);
    title_ = tile_label(*root_, &ui::kFontText29, theme.text);
    title_->set_long_mode(ui::LongMode::Dots);
    title_->set_width(kSmallTextWidth);
    title_->set_pos(kSmallLeftPx, kSmallTitleTopPx);
    state_ = tile_label(*root_, &ui::kFontText29, theme.dim);
    state_->set_long_mode(ui::LongMode::Dots);
    state_->set_size(kSmallTextWidth, ui::kFontText29.line_height);
    state_->set_pos(kSmallLeftPx, 40);
    control_ = tile_object(*root_);
    control_->set_bg_opa(ui::kOpaCover);
    control_->set_radius(kTrackRadiusPx);
    // The control is chosen once, at build time. knob_ stays null for the pill, and draw_small
    // tells the two forms apart by that.
    if (toggle()) {
      control_->set_size(64, 34);
      control_->set_border_color(theme.dim);
      control_->set_border_width(2);
      knob_ = tile_object(*control_);
      knob_->set_size(24, 24);
      knob_->set_radius(ui::kRadiusCircle);
      knob_->set_bg_opa(ui::kOpaCover);
    } else {
      control_->set_size(ui::content_size(), 34);
      control_->set_bg_color(theme.accent);
      control_->set_padding(14, 14, 0, 0);
      tile_label(*control_, &ui::kFontText29, kPillTextColour,
                 pick_text(!tile_.german, "Los", "Go"))
          ->center();
    }
    control_->align(ui::Align::RightMid, -12, 0);
  }

  void build_full() override {
    const WidgetTheme& theme = context_.theme;
    title_ = tile_label(*root_, &ui::kFontText29, theme.accent);
    title_->set_width(300);
    title_->set_text_align(ui::TextAlign::Center);
    title_->align(ui::Align::TopMid, 0, 24);
    tap_target_ = tile_object(*root_);
    tap_target_->set_size(200, 200);
    tap_target_->set_radius(ui::kRadiusCircle);
    tap_target_->set_bg_opa(ui::kOpaCover);
    tap_target_->set_border_width(kButtonBorderPx);
    tap_target_->align(ui::Align::TopMid, 0, 96);
    make_ha_icon_view(icon_, *tap_target_, 6)->center();
    state_ = tile_label(*root_, &ui::kFontText29, theme.text);
    state_->set_width(300);
    state_->set_text_align(ui::TextAlign::Center);
    state_->align(ui::Align::TopMid, 0, 314);
    ui::Label* hint = tile_label(
        *root_, &ui::kFontText29, theme.dim,
        toggle() ? pick_text(!tile_.german, "Antippen zum Schalten", "Tap to switch")
                 : pick_text(!tile_.german, "Antippen zum Starten", "Tap to start"));
    hint->set_width(300);
    hint->set_text_align(ui::TextAlign::Center);
    hint->align(ui::Align::TopMid, 0, 362);
  }

  bool toggle() const {
    const std::string domain = entity_domain(tile_.entity);
    // A tile without an entity counts as a switch. ha_switch_face uses the same rule for its
    // toggle field, and the two must agree or the control would not match the drawn state.
    return domain.empty() || is_toggle_domain(domain);
  }

  // --- taps
  static void on_tap_event(ui::Event& e) {
    auto* self = static_cast<HaSwitchWidget*>(e.user_data());
    if (e.code() == ui::EventCode::Pressed) self->on_press(e);
    if (e.code() == ui::EventCode::ShortClicked) self->on_short_click(e);
  }

  void on_press(ui::Event& e) {
    ui::InputDevice* input = e.target().runtime().active_input_device();
    if (input != nullptr) press_ = input->point();
  }

  void on_short_click(ui::Event& e) {
    ui::InputDevice* input = e.target().runtime().active_input_device();
    if (input != nullptr) {
      if (input->gesture_direction() != ui::Direction::None) return;
      const ui::Point at = input->point();
      // Each axis is checked on its own: 12 pixels right and 12 down still count as a tap, 13 in
      // one direction do not.
      if (std::abs(at.x - press_.x) > kTapSlackPx || std::abs(at.y - press_.y) > kTapSlackPx) {
        return;
      }
    }
    HomeAssistantSource* service = service_of();
    if (service == nullptr || tile_.entity.empty()) return;
    if (!service->request_action(whole_c_str(tile_.entity), HaAction::Toggle)) {
      failed_tap_ = true;
      // Takes the time of the last update, because the event handler is given none of its own.
      failed_at_ = now_;
    }
    render();
  }

  // --- drawing
  void render() {
    const HomeAssistantSource* service = service_of();
    const HaSwitchFace face = ha_switch_face(tile_, service, failed_tap_, now_);
    refresh_ = face.failed;
    // The key covers what is drawn, so with an equal key the objects can stay as they are; drawn_
    // lets the first rendering through regardless.
    if (drawn_ && face.key == last_key_) return;
    last_key_ = face.key;
    draw_ha_icon(icon_, face.icon, face.lit);
    title_->set_text(face.name.empty() ? "Home Assistant" : face.name);
    state_->set_text(face.state_line);
    if (tile_.full) {
      draw_full(face);
    } else {
      draw_small(face);
    }
  }

  void draw_small(const HaSwitchFace& face) {
    // With nothing to report, the state line is hidden and the title may use two lines, centred;
    // otherwise both get one line each.
    const bool normal = face.message == nullptr && !face.failed && !face.pending;
    if (normal) {
      const int32_t line = ui::kFontText29.line_height;
      // Measures the wrapped title, so render has to set its text first. A name needing three
      // lines still gets the height of two and ends in dots.
      const ui::TextSize size = ui::text_size(ui::kFontText29, title_->text(), kSmallTextWidth);
      title_->set_height(size.height > line ? 2 * line : line);
      title_->align(ui::Align::LeftMid, kSmallLeftPx, 0);
      state_->add_flag(ui::ObjectFlag::Hidden);
    } else {
      title_->set_height(ui::kFontText29.line_height);
      // set_pos alone would keep the normal view's left-middle alignment.
      title_->align(ui::Align::Default, kSmallLeftPx, kSmallTitleTopPx);
      state_->remove_flag(ui::ObjectFlag::Hidden);
    }
    if (knob_ == nullptr) return;
    control_->set_bg_color(face.on ? context_.theme.accent : kTrackOffColour);
    knob_->set_bg_color(face.on ? kKnobOnColour : kKnobOffColour);
    if (face.on) {
      knob_->align(ui::Align::RightMid, -4, 0);
    } else {
      knob_->align(ui::Align::LeftMid, 4, 0);
    }
  }

  void draw_full(const HaSwitchFace& face) {
    const WidgetTheme& theme = context_.theme;
    // An entity that is started rather than switched, such as a scene, is lit as soon as it is
    // available, so it gets the accent border but not the filled button.
    tap_target_->set_bg_color(face.lit && face.toggle ? theme.accent : theme.panel);
    tap_target_->set_border_color(face.lit ? theme.accent : theme.dim);
  }

  ui::Object* tap_target_ = nullptr;
  ui::Label* title_ = nullptr;
  ui::Label* state_ = nullptr;
  ui::Object* control_ = nullptr;
  ui::Object* knob_ = nullptr;
  bool refresh_ = false;
  bool failed_tap_ = false;
  uint32_t failed_at_ = 0;
  uint32_t now_ = 0;
  ui::Point press_;
};

}  // namespace

Widget* make_ha_switch_widget() { return new HaSwitchWidget(); }

}  // namespace vormelind
