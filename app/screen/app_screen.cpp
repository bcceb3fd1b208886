// The App's screen: the object tree on the shell's display, pages, the
// input callbacks and the snapshot of what shows.
#include "app/app_steps.h"

#include "app/screen/screen_grid.h"
#include "app/screen/status_overlay.h"
#include "core/platform_services.h"
#include "app/screen/speech_bubble.h"
#include "ui/display.h"
#include "ui/fonts.h"
#include "ui/image.h"
#include "ui/input_device.h"
#include "ui/label.h"
#include "ui/runtime.h"

namespace vormelind {
namespace {

constexpr ui::Color kFocusTextColour = 0x231A08;

// The voice panel keeps its fixed size at every scale.
constexpr int32_t kVoicePanelWidth = 236;
constexpr int32_t kVoicePanelHeight = 92;
constexpr int32_t kVoicePanelLift = 22;
constexpr int32_t kVoiceBorder = 4;
constexpr int32_t kVoiceLabelTop = 6;
constexpr int32_t kLevelBarWidth = 15;
constexpr int32_t kLevelBarHeights[] = {10, 16, 22, 28, 34, 28, 22, 16, 10};
constexpr int32_t kLevelBarLeft = 20;
// Bar i starts at 20 + 22 * i, so the ninth starts at 196 and ends at 211, inside the panel's
// width of 236. With bars 15 wide, 7 stay free between neighbours.
constexpr int32_t kLevelBarStep = 22;
constexpr int32_t kLevelBarLift = 10;

// Widens the area in which the row takes a click beyond what is drawn.
constexpr int32_t kRowClickMargin = 14;

// Accepts null, so callers may pass objects that have not been built yet.
void set_hidden(ui::Object* object, bool hidden) {
  if (object == nullptr) return;
  if (hidden) {
    object->add_flag(ui::ObjectFlag::Hidden);
  } else {
    object->remove_flag(ui::ObjectFlag::Hidden);
  }
}

// Looks at the object's own flag only; an object on a hidden home page still counts as shown.
bool shown(const ui::Object* object) {
  return object != nullptr && !object->has_flag(ui::ObjectFlag::Hidden);
}

ui::Label* make_label(ui::Object& parent, const ui::Font& font, ui::Color colour) {
  ui::Label* label = ui::Label::create(parent);
  label->set_text_font(&font);
  label->set_text_color(colour);
  return label;
}

}  // namespace

int32_t App::font_px_for_scale(int32_t scale) { return font_for_scale(scale).line_height; }

// Stores the values even before there is a screen; build_ui then picks them up. Once a screen
// exists, each call rebuilds the whole tree, also when the values are the same.
void App::set_geometry(int32_t scale, int32_t width, int32_t height, int32_t char_x,
                       int32_t char_y) {
  pixel_scale_ = scale;
  canvas_width_ = width;
  canvas_height_ = height;
  char_x_ = char_x;
  char_y_ = char_y;
  // The bubble may use the whole canvas until set_bubble_anchor names another area, so an anchor
  // has to be set again after every change of geometry.
  bubble_area_ = {0, 0, width, height};
  if (screen_ != nullptr) Steps::build_ui(*this);
}

void App::set_bubble_anchor(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const std::array<int32_t, 4> area{left, top, right, bottom};
  // An unchanged area costs nothing: neither the key nor the layout is touched.
  if (area == bubble_area_) return;
  bubble_area_ = area;
  overlay_key_.clear();
  if (bubble_shown_) Steps::layout_bubble_objects(*this, bubble_raised_);
}

// Everything is made anew, so a rebuild forgets the bubble and takes the
// focus as it is now.
void App::Steps::build_ui(App& app) {
  // Without a display nothing is built and screen_ keeps its value, so set_geometry goes on just
  // storing numbers if it was null.
  if (app.display_ == nullptr) return;
  const uint32_t now_ms = sim::millis();
  // Page 0 is the home page. With the list of containers emptied, show_page accepts no other page
  // until containers are added.
  app.current_page_ = 0;
  app.page_containers_.clear();

  app.screen_ = &app.display_->screen();
  app.screen_->clean();
  app.screen_->remove_flag(ui::ObjectFlag::Scrollable);
  app.screen_->remove_flag(ui::ObjectFlag::Clickable);
  // Only what is drawn shows: the window is transparent everywhere else.
  app.screen_->set_bg_opa(ui::kOpaTransparent);
  app.display_->bottom_layer().set_bg_opa(ui::kOpaTransparent);

  app.home_ = make_plain(*app.screen_);
  app.home_->set_size(app.canvas_width_, app.canvas_height_);

  app.view_.set_character(app.def_, now_ms);
  app.view_.create(*app.home_, app.char_x_, app.char_y_, app.pixel_scale_);
  // The app itself travels as user data; the static callbacks have no other way to reach it. It
  // must outlive these objects.
  app.view_.image()->add_event_callback(&App::Steps::on_character_event,
                                        ui::EventCode::ShortClicked, &app);
  app.view_.image()->add_event_callback(&App::Steps::on_character_event, ui::EventCode::LongPressed,
                                        &app);
  app.dream_ready_ = false;  // no dream is ever started
  app.dream_index_ = -1;

  app.page_dots_ = make_plain(*app.home_);
  app.page_dots_->add_flag(ui::ObjectFlag::Hidden);

  // The three builders read the theme through def_ without a test, so a character record must be
  // set before the tree is built.
  build_voice_panel(app);
  build_overlay(app);
  build_bubble(app);

  // The new view is given the present mood and props, so that a rebuild does not lose how the
  // character feels or what it wears.
  app.view_.animator().set_mood(app.mood_, now_ms, false);
  app.view_.set_props(app.current_props(), now_ms);
  refresh_accessories(app);
}

// The voice turns' panel; this edition never starts one, so it stays hidden.
void App::Steps::build_voice_panel(App& app) {
  const ThemeColours& theme = app.def_->theme;
  app.voice_panel_ = make_plain(*app.home_);
  app.voice_panel_->set_size(kVoicePanelWidth, kVoicePanelHeight);
  app.voice_panel_->align(ui::Align::BottomMid, 0, -kVoicePanelLift);
  app.voice_panel_->set_bg_color(theme.panel);
  app.voice_panel_->set_bg_opa(ui::kOpaCover);
  app.voice_panel_->set_border_color(theme.accent);
  app.voice_panel_->set_border_width(kVoiceBorder);
  ui::Label* label = make_label(*app.voice_panel_, ui::kFontText29, theme.text);
  label->align(ui::Align::TopMid, 0, kVoiceLabelTop);
  label->set_text("");
  // The heights rise to the middle bar and fall again; each bar stands on the same line,
  // kLevelBarLift above the bottom.
  for (size_t i = 0; i < std::size(kLevelBarHeights); ++i) {
    ui::Object* bar = make_panel(*app.voice_panel_, theme.text_dim);
    bar->set_size(kLevelBarWidth, kLevelBarHeights[i]);
    bar->align(ui::Align::BottomLeft, kLevelBarLeft + kLevelBarStep * static_cast<int32_t>(i),
               -kLevelBarLift);
  }
  app.voice_panel_->add_flag(ui::ObjectFlag::Hidden);
}

void App::Steps::build_overlay(App& app) {
  const ThemeColours& theme = app.def_->theme;
  const ui::Font& font = font_for_scale(app.pixel_scale_);
  // One art pixel: the row's border, padding and column gap all grow with the scale.
  const int32_t s = app.pixel_scale_;

  app.focus_panel_ = make_pixel_frame(*app.home_, theme.accent, theme.bubble_border);
  app.focus_label_ = make_label(*app.focus_panel_, font, kFocusTextColour);
  // Fills the new label and decides whether the panel shows, so a focus that was on before the
  // rebuild appears again.
  update_focus_panel(app);

  app.badge_panel_ = make_pixel_frame(*app.home_, theme.panel, theme.bubble_border);
  app.badge_label_ = make_label(*app.badge_panel_, font, theme.text);
  app.badge_label_->set_text("");
  app.badge_panel_->add_flag(ui::ObjectFlag::Hidden);

  app.assistant_row_ = ui::Object::create(*app.home_);
  app.assistant_row_->clear_styles();
  app.assistant_row_->remove_flag(ui::ObjectFlag::Scrollable);
  app.assistant_row_->add_flag(ui::ObjectFlag::GestureBubble);
  app.assistant_row_->add_flag(ui::ObjectFlag::Clickable);
  app.assistant_row_->set_flex_flow(ui::FlexFlow::Row);
  app.assistant_row_->set_ext_click_area(kRowClickMargin);
  // Only a short click is registered, and it leads to on_row_clicked.
  app.assistant_row_->add_event_callback(&App::Steps::on_row_clicked, ui::EventCode::ShortClicked,
                                         &app);
  app.assistant_row_->add_flag(ui::ObjectFlag::Hidden);
  app.assistant_row_->align(ui::Align::TopLeft);
  app.assistant_row_->set_size(ui::content_size(), ui::content_size());
  app.assistant_row_->set_bg_color(theme.panel);
  app.assistant_row_->set_bg_opa(ui::kOpaCover);
  app.assistant_row_->set_border_color(theme.bubble_border);
  app.assistant_row_->set_border_width(s);
  app.assistant_row_->set_padding(s);
  app.assistant_row_->set_pad_column(s);
  // The new row is empty, so the note of its content starts again from 0.
  app.row_content_ = 0;
}

void App::Steps::build_bubble(App& app) {
  const ThemeColours& theme = app.def_->theme;
  app.bubble_ = make_plain(*app.home_);
  app.bubble_->add_flag(ui::ObjectFlag::Clickable);
  app.bubble_->add_event_callback(&App::Steps::on_bubble_clicked, ui::EventCode::ShortClicked,
                                  &app);
  make_pixel_frame(*app.bubble_, theme.bubble, theme.bubble_border);
  app.bubble_tail_ = make_plain(*app.bubble_);
  // Three pieces in the border colour are made first, then three in the fill colour, so the order
  // of creation tells outline from filling.
  for (int i = 0; i < 3; ++i) make_panel(*app.bubble_tail_, theme.bubble_border);
  for (int i = 0; i < 3; ++i) make_panel(*app.bubble_tail_, theme.bubble);
  app.bubble_label_ = make_label(*app.bubble_, font_for_scale(app.pixel_scale_), theme.bubble_text);
  app.bubble_label_->set_text_align(ui::TextAlign::Center);
  app.bubble_->add_flag(ui::ObjectFlag::Hidden);
  // Must agree with the hidden flag just set: set_bubble_anchor lays the bubble out and
  // comment_on_music keeps silent while this is true.
  app.bubble_shown_ = false;
  app.overlay_key_.clear();
}

// Shows the panel only if the focus is on and has a text. The early return lets the focus change
// before the tree exists; build_overlay calls this again later.
void App::Steps::update_focus_panel(App& app) {
  if (app.focus_panel_ == nullptr) return;
  app.focus_label_->set_text(app.focus_owner_);
  set_hidden(app.focus_panel_, !(app.focus_on_ && !app.focus_owner_.empty()));
}

void App::show_page(int page) {
  // Page n above 0 belongs to container n - 1, so the highest valid page equals the number of
  // containers; anything outside is ignored.
  if (page < 0 || page > static_cast<int>(page_containers_.size())) return;
  current_page_ = page;
  for (size_t i = 0; i < page_containers_.size(); ++i) {
    // With two containers, page 2 hides index 0 and shows index 1; page 0 matches none and hides
    // both.
    set_hidden(page_containers_[i], static_cast<size_t>(page) != i + 1);
  }
  set_hidden(home_, page != 0);
  // The character's view is suspended on every page but home.
  view_.set_suspended(page != 0);
  if (page_dots_ == nullptr || def_ == nullptr) return;
  for (size_t i = 0; i < page_dots_->child_count(); ++i) {
    // The dots are matched by child index, so dot 0 stands for the home page.
    page_dots_->child(i)->set_bg_color(static_cast<int>(i) == page ? def_->theme.accent
                                                                    : def_->theme.panel);
  }
}

// --- Input

void App::Steps::on_character_event(ui::Event& event) {
  App& app = *static_cast<App*>(event.user_data());
  // Cleared first, so without an active input device the event counts as a miss rather than
  // repeating the last hit.
  app.last_hit_ = false;
  const ui::InputDevice* input = app.display_->runtime().active_input_device();
  if (input != nullptr) {
    app.last_hit_ = app.view_.sprite_point(input->point().x, input->point().y, app.last_cell_);
  }
  if (event.code() == ui::EventCode::LongPressed) {
    // A long press is passed on without a hit or a cell, wherever it landed.
    app.on_touch(true, false, 0, 0);
    return;
  }
  // Without a voice transport a double tap starts no turn, so every click is
  // a tap at once.
  app.on_touch(false, app.last_hit_, app.last_cell_.x, app.last_cell_.y);
}

void App::Steps::on_bubble_clicked(ui::Event& event) {
  static_cast<App*>(event.user_data())->touch_bubble();
}

void App::Steps::on_row_clicked(ui::Event& event) {
  App& app = *static_cast<App*>(event.user_data());
  // A click on the row makes the character speak the session list.
  say_session_list(app);
  app.skip_mood_phrase_ = true;
}

// --- What shows

std::string App::bubble_text() const {
  return bubble_label_ != nullptr ? bubble_label_->text() : std::string();
}

UiSnapshot App::ui_snapshot() const {
  UiSnapshot snap;
  snap.bubble_shown = bubble_shown_;
  snap.bubble_below = bubble_below_;
  snap.focus_shown = shown(focus_panel_);
  snap.badge_shown = shown(badge_panel_);
  snap.row_shown = shown(assistant_row_);
  // The text and area are filled in only for a shown bubble; otherwise they keep their defaults.
  if (snap.bubble_shown && bubble_ != nullptr) {
    // Brings the layout up to date first, because the label's width and the bubble's coordinates
    // are read right after.
    bubble_->update_layout();
    // A cut text reads as the label shows it, ending in the dots.
    const bool dots = bubble_label_->long_mode() == ui::LongMode::Dots;
    snap.bubble_text = shown_bubble_text(font_for_scale(pixel_scale_), bubble_label_->text(),
                                         bubble_label_->width(), dots);
    const ui::Area& area = bubble_->coords();
    snap.bubble_area = {area.x1, area.y1, area.x2, area.y2};
  }
  // shown is false for a panel not yet built, so the labels are read only once they exist.
  if (snap.focus_shown) snap.focus_text = focus_label_->text();
  if (snap.badge_shown) snap.badge_text = badge_label_->text();
  return snap;
}

}  // namespace vormelind
