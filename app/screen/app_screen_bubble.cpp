// The speech bubble: what it says, where it goes, and the babble with it.
#include "app/app_steps.h"

#include "app/screen/screen_grid.h"
#include "app/screen/speech_bubble.h"
#include "character/sound/babble_notes.h"
#include "character/sound/sound_engine.h"
#include "core/accessory.h"
#include "core/platform_services.h"
#include "core/prop_words.h"
#include "ui/display.h"
#include "ui/label.h"
#include "ui/runtime.h"

namespace vormelind {
namespace {

// Accessory slots on top of the head: a bubble above must clear them.
constexpr uint8_t kHeadSlots = 0x21;
// Each bit is one Prop's enum value, the same numbering bubble_raised expects in the current props
// mask.
constexpr uint16_t kHeadProps =
    (1u << static_cast<uint8_t>(Prop::Umbrella)) | (1u << static_cast<uint8_t>(Prop::Warm));
constexpr uint32_t kWakeClearMs = 6000;

}  // namespace

// Shows the text for duration_ms, or drops it if the text is null, the bubble does not exist or
// the character sleeps. The order matters: the layout measures the label's own text, so the text
// is set first, and it starts the slide only while the bubble is still hidden, so the flag is
// cleared after it.
void App::say(const char* text, uint32_t duration_ms, bool raised) {
  if (text == nullptr || bubble_ == nullptr || sleep_.asleep) return;
  bubble_label_->set_text(text);
  Steps::layout_bubble_objects(*this, raised || Steps::bubble_raised(*this));
  bubble_->move_to_foreground();
  bubble_->remove_flag(ui::ObjectFlag::Hidden);
  bubble_shown_ = true;
  // A new text replaces the old end time and does not add to it.
  bubble_until_ = sim::millis() + duration_ms;
  Steps::speak(*this, text);
}

// True if a head prop, a head accessory, a status icon, music listening or a recent waking calls
// for the higher place; one of them is enough.
bool App::Steps::bubble_raised(const App& app) {
  return (app.current_props().props & kHeadProps) != 0 ||
         (accessory_slots(app.shown_accessories_) & kHeadSlots) != 0 || app.status_icons_ != 0 ||
         app.music_listening_ || woke_recently(app, sim::millis());
}

// Babbles the text in the character's voice. Empty text, a missing definition, no speaker or
// babble switched off all end it silently, while the bubble itself stays.
void App::Steps::speak(App& app, const char* text) {
  if (text == nullptr || text[0] == '\0' || app.def_ == nullptr) return;
  if (!sim::speaker_available() || !app.settings_.audio.babble) return;
  SoundClip clip;
  const uint32_t seed = variation_seed(text, app.def_->id);
  if (babble_notes(text, app.def_->babble_voice.packed(), app.mood_, seed, clip) == 0) return;
  sound_engine().play_clip(clip);
}

// Ends the shown bubble's time at once by moving its deadline to now. Nothing is hidden here, and
// a hidden bubble is left alone.
void App::touch_bubble() {
  if (bubble_shown_) bubble_until_ = sim::millis();
}

void App::Steps::layout_bubble_objects(App& app, bool raised) {
  const int32_t s = app.pixel_scale_;
  const ui::Font& font = font_for_scale(s);
  const BubbleText text = measure_bubble_text(font, app.bubble_label_->text(), s);
  const BubbleLayout place =
      layout_bubble({s, app.char_x_, app.char_y_, app.bubble_area_}, text, raised);
  app.bubble_raised_ = raised;
  app.bubble_below_ = place.below;
  const int32_t tail_room = kBubbleTailCells * s;
  const int32_t frame_top = place.below ? tail_room : 0;

  // A bubble already on screen takes its new text and place without sliding again.
  if (app.bubble_->has_flag(ui::ObjectFlag::Hidden)) {
    // A new bubble slides in towards the character's head.
    ui::Animation slide;
    slide.target = app.bubble_;
    slide.setter = &ui::animate_translate_y;
    // At scale 3 the slide starts 9 px lower for a bubble above the character and 9 px higher for
    // one below, and ends at offset 0.
    slide.from = place.below ? -tail_room : tail_room;
    slide.to = 0;
    slide.duration_ms = kBubbleSlideMs;
    slide.path = ui::AnimationPath::EaseOut;
    app.display_->runtime().start_animation(slide);
  }

  // The object holds the frame and the tail's room. Below the character that room comes first, so
  // the object starts 3s higher and the frame still lands on place.y.
  app.bubble_->set_pos(place.x, place.y - (place.below ? tail_room : 0));
  app.bubble_->set_size(place.width, place.height + tail_room);
  ui::Object& frame = *app.bubble_->child(0);
  frame.set_pos(0, frame_top);
  layout_pixel_frame(frame, place.width, place.height, s);

  app.bubble_label_->set_long_mode(text.dots ? ui::LongMode::Dots : ui::LongMode::Wrap);
  app.bubble_label_->set_size(text.width, text.height);
  app.bubble_label_->set_pos((place.width - text.width) / 2,
                             (place.height - text.height) / 2 + frame_top);

  // The 4s high tail box overlaps the frame by one row of s, so its innermost fill row covers the
  // outline and opens the frame into the tail.
  app.bubble_tail_->set_pos(place.tail_x, place.below ? 0 : place.height - s);
  app.bubble_tail_->set_size(6 * s, 4 * s);
  const std::array<TailRect, 6> rects = bubble_tail(s, place.below);
  // Only positions and sizes are set, not the fill flag, so the children must have been created in
  // bubble_tail's order, outlines before fills.
  for (size_t i = 0; i < rects.size(); ++i) {
    ui::Object& rect = *app.bubble_tail_->child(i);
    rect.set_pos(rects[i].x, rects[i].y);
    rect.set_size(rects[i].width, rects[i].height);
  }
  // A built key is never empty, so this forces the next refresh_overlay to lay everything out
  // again.
  app.overlay_key_.clear();
}

}  // namespace vormelind
