/*
 * Starts the character once and then advances it tick by tick. start() seeds the random state,
 * loads the settings and builds the services and the screen. After that tick() walks one fixed
 * table of steps, each a static function that works directly on the App's fields, so the steps
 * pass results to one another through that shared state. A mood change goes out through
 * on_mood_changed() to the animator, the LED, the sound and the speech bubble. Between ticks
 * next_tick_in() tells the caller how long it may wait.
 */
#include "app/app_steps.h"

#include <algorithm>
#include <cstring>

#include "character/sound/babble_notes.h"
#include "character/character_registry.h"
#include "character/sound/sound_recipe.h"
#include "character/sound/sound_engine.h"
#include "core/deadline.h"
#include "core/mood_words.h"
#include "core/platform_services.h"
#include "core/prop_words.h"
#include "core/sound_words.h"
#include "core/text_helpers.h"
#include "core/timer_words.h"
#include "core/voice_words.h"
#include "ui/object.h"

namespace vormelind {

namespace {

struct LedColour {
  uint8_t red, green, blue;
};

// By mood, in Mood order.
constexpr LedColour kMoodLed[] = {
    {0, 0, 12}, {30, 6, 14}, {0, 0, 0}, {4, 4, 6}, {40, 26, 0}, {0, 0, 0},
};
// Takes the place of the mood's colour while pomodoro_focus_ is set.
constexpr LedColour kFocusLed = {24, 3, 0};

}  // namespace

// Rows run from top to bottom, so the order is behaviour: Character comes before View and
// therefore plays what the previous tick's view queued. tick() calls run without a null check, so
// every row needs a function.
const std::array<App::Steps::TickStepEntry, kTickStepCount> App::Steps::kTickSteps = {{
    {TickStep::Clock, &Steps::poll_clock},
    {TickStep::Weather, &Steps::update_weather},
    {TickStep::Timer, &Steps::update_timer},
    {TickStep::HomeAssistant, &Steps::update_ha},
    {TickStep::Calendar, &Steps::update_calendar},
    {TickStep::Music, &Steps::update_music},
    {TickStep::Ears, &Steps::update_ears},
    {TickStep::Voice, &Steps::voice_step},
    {TickStep::Assistant, &Steps::update_assistant},
    {TickStep::Journal, &Steps::tick_journal},
    {TickStep::Sleep, &Steps::sleep_step},
    {TickStep::Mood, &Steps::mood_step},
    {TickStep::Character, &Steps::character_step},
    {TickStep::Adult, &Steps::adult_step},
    {TickStep::Dream, &Steps::dream_step},
    {TickStep::Brightness, &Steps::brightness_step},
    {TickStep::View, &Steps::view_step},
    {TickStep::Widgets, &Steps::widgets_step},
    {TickStep::Bubble, &Steps::expire_bubble},
    {TickStep::Overlay, &Steps::refresh_overlay},
}};

App::App() : clock_(&sim::local_time) {}
App::~App() = default;

// Begins with the one-second cap and lowers it to the nearest known deadline.
uint32_t App::next_tick_in(uint32_t now_ms) const {
  const CharacterAnimator& animator = view_.animator();
  // The character step plays what the last view step queued.
  if (animator.pending_sound() != 0 || animator.pending_quirk() != 0) return 0;
  uint32_t next = kServicePollMs;
  // view_step() leaves the view alone on other pages, so its frames must not shorten the wait
  // there.
  if (current_page_ == 0) next = std::min(next, view_.next_frame_in(now_ms, next));
  if (bubble_shown_) next = std::min(next, time_until(now_ms, bubble_until_));
  if (timer_.state == TimerState::Running) {
    // With 12340 ms left the next second is 340 ms away. Exactly 12000 ms leaves no remainder and
    // waits 1000, because 0 would ask for another tick at once.
    const uint32_t to_second = timer_.remaining_ms(now_ms) % 1000;
    next = std::min(next, to_second == 0 ? 1000u : to_second);
  }
  return next;
}

// --- Life cycle

void App::start(const AppPorts& ports) {
  ports_ = ports;

  // The generator behind next_random() only shifts and XORs, so a zero state would stay zero for
  // good. A raw seed of 0 therefore becomes 0x9e3779b9, while the mood seed is still taken from
  // the raw value, here 0x5a5a5a5a.
  const uint32_t raw_seed = ports.seed != 0 ? ports.seed : sim::random_seed();
  rng_ = raw_seed != 0 ? raw_seed : kZeroSeedReplacement;
  mood_seed_ = raw_seed ^ kMoodSeedMask;

  // Settings come first, since the mood parameters, time zone and time server below are read from
  // them.
  Steps::load_settings(*this);
  Steps::apply_audio(*this);
  Steps::load_journal(*this);

  mood_engine_.init(mood_params_from_settings(settings_), mood_seed_);
  Steps::update_mood_params(*this);
  mood_engine_.restart_sulk_clock(sim::millis());

  sleep_.asleep = false;
  sleep_.last_activity_ms = sim::millis();

  sim::configure_time_sync(settings_.timezone.c_str(), settings_.ntp_server.c_str());
  Steps::apply_brightness(*this);

  sources_[kSourceTime] = &clock_;
  // Polled once by hand so that the first mood step below can already see the hour if the clock is
  // valid.
  Steps::poll_clock(*this, sim::millis());

  // Assignment replaces the whole service, so anything set on weather_ before this line would be
  // lost.
  weather_ = WeatherService(ports.weather, rng_);
  sources_[kSourceWeather] = &weather_;
  Steps::apply_weather(*this);
  Steps::apply_timer_options(*this);
  sources_[kSourceTimer] = &timer_;
  voice_.set_transport(ports.voice);
  ha_.set_transport(ports.home_assistant);
  sources_[kSourceHomeAssistant] = &ha_;
  Steps::apply_home_assistant(*this);
  calendar_.set_transport(ports.calendar);
  sources_[kSourceCalendar] = &calendar_;
  Steps::apply_calendar(*this);
  music_.transport = ports.music;
  sources_[kSourceMusic] = &music_;
  Steps::apply_music(*this);
  Steps::apply_adult_scenes(*this);
  Steps::apply_sleep(*this);

  // def_ is null until this call.
  Steps::choose_character(*this);
  Steps::build_ui(*this);

  // The first mood is applied without on_mood_changed(), so it makes its sound but speaks no
  // phrase. The result of take_changed() is dropped to keep the first tick from reporting this
  // mood as a change.
  mood_ = mood_engine_.step(sim::millis(), current_hour());
  mood_engine_.take_changed();
  view_.animator().set_mood(mood_, sim::millis(), animator_started_);
  animator_started_ = true;
  Steps::update_status_led(*this);
  Steps::mood_sound(*this, mood_);

  skip_mood_phrase_ = false;
}

void App::tick() {
  // Read once, so that all steps of a tick agree on the time.
  const uint32_t now_ms = sim::millis();
  for (const Steps::TickStepEntry& entry : Steps::kTickSteps) {
    if (tick_observer_ != nullptr) tick_observer_->step(entry.step);
    entry.run(*this, now_ms);
  }
}

// Kind 0 raises the focus with its text, 1 ends it, and 2 counts a finished assistant task, which
// also counts as an interaction. Other kinds are ignored.
void App::event(uint8_t kind, const char* text) {
  switch (kind) {
    case 0:
      Steps::set_focus(*this, true, text);
      break;
    case 1:
      Steps::set_focus(*this, false, nullptr);
      break;
    case 2:
      Steps::count_assistant_task(*this);
      Steps::note_interaction(*this, sim::millis());
      break;
    default:
      break;
  }
}

// --- The character

int App::current_hour() const { return clock_.valid() ? clock_.now().hour : -1; }

int64_t App::utc_now() const {
  // The system's own clock: turning its local time back into UTC with the
  // settings' zone would be off by the difference of the two zones.
  int64_t utc = 0;
  // The result is not checked; utc starts at 0 in case nothing is written.
  sim::utc_time(utc);
  return utc;
}

// The user's own name wins over the character's. Any language other than "en" gets the German
// name, and a missing character or name gives an empty string.
std::string App::display_name() const {
  if (!settings_.name.empty()) return settings_.name;
  if (def_ == nullptr) return {};
  const char* name = settings_.language == "en" ? def_->name_en : def_->name_de;
  return name != nullptr ? name : "";
}

// Animator, LED and sound follow every call; speak gates the phrase alone. update_status_led()
// reads app.mood_ and not the argument, so the caller must have stored the new mood first.
void App::Steps::on_mood_changed(App& app, Mood mood, bool speak) {
  app.view_.animator().set_mood(mood, sim::millis(), app.animator_started_);
  app.animator_started_ = true;
  update_status_led(app);
  mood_sound(app, mood);

  if (speak && !app.skip_mood_phrase_) {
    // During focus work only the call of a waiting assistant gets through.
    const bool may_speak =
        !app.pomodoro_focus_ || (mood == Mood::Waiting && assistant_focus_held(app));
    if (may_speak && app.def_ != nullptr && app.def_->moods != nullptr) {
      app.say(pick_phrase(app, app.def_->moods[static_cast<uint8_t>(mood)].lines), kMoodPhraseMs);
    }
  }
  // Cleared whether or not a phrase was held back, so the flag covers a single mood change.
  app.skip_mood_phrase_ = false;
}

void App::Steps::update_status_led(App& app) {
  // While the timer's light blinks, the LED belongs to it.
  if (app.timer_light_blinking_) return;
  const LedColour colour = app.pomodoro_focus_
                               ? kFocusLed
                               : kMoodLed[static_cast<uint8_t>(app.mood_) % std::size(kMoodLed)];
  sim::set_led_rgb(colour.red, colour.green, colour.blue);
}

// Null when the language has no lines. A single line is returned without drawing a random number;
// with three lines a draw of 7 picks index 1.
const char* App::Steps::pick_phrase(App& app, const LinePair& list) {
  const bool english = app.settings_.language == "en";
  const std::span<const char* const> lines = english ? list.en : list.de;
  if (lines.empty()) return nullptr;
  if (lines.size() == 1) return lines[0];
  return lines[next_random(app) % lines.size()];
}

// Works on a copy, so outfit_ keeps the weather's part alone. A prop's enum value is its bit
// position: value 3 sets 8.
WeatherOutfit App::current_props() const {
  WeatherOutfit props = outfit_;
  auto set_prop = [&props](Prop prop, bool on) {
    if (on) props.props |= static_cast<uint16_t>(1u << static_cast<uint8_t>(prop));
  };
  set_prop(Prop::Focus, pomodoro_focus_);
  set_prop(Prop::Listening, voice_.state() == VoiceState::Listening);
  set_prop(Prop::Music, music_listening_);
  return props;
}

bool App::Steps::play_sound(App& app, SoundId id) {
  return play_sound_at(app, id, sound_priority(id));
}

// A name takes precedence over the text. False means no speaker, an unknown name, a sound without
// a recipe, text that yields no notes, or a clip the engine refused.
bool App::play_test_sound(const char* name, const char* text, uint8_t volume) {
  if (!sim::speaker_available()) return false;
  SoundClip clip;
  if (name != nullptr && name[0] != '\0') {
    SoundId id = SoundId::None;
    if (!parse_sound(name, &id) || !sound_recipe(id, clip)) return false;
  } else {
    if (text == nullptr || def_ == nullptr) return false;
    // Seeded from the text and the character instead of rng_, so a test leaves the random sequence
    // untouched.
    const uint32_t seed = variation_seed(text, def_->id);
    if (babble_notes(text, def_->babble_voice.packed(), mood_, seed, clip) == 0) return false;
    say(text, kTestSoundLineMs);
  }
  return sound_engine().play_clip_at(clip, volume);
}

// The unsigned difference survives the millisecond counter's wrap: a start at 0xFFFFFF00 and a now
// of 0x100 give 512 ms.
bool App::fireworks_active() const {
  const CharacterRenderer& renderer = view_.renderer();
  return view_.created() && renderer.fireworks().on &&
         sim::millis() - renderer.fireworks().start_ms < CharacterRenderer::kFireworksMs;
}

// A xorshift step: the same seed gives the same sequence, and a non-zero state never reaches zero.
uint32_t App::Steps::next_random(App& app) {
  app.rng_ ^= app.rng_ << 13;
  app.rng_ ^= app.rng_ >> 17;
  app.rng_ ^= app.rng_ << 5;
  return app.rng_;
}

void App::Steps::choose_character(App& app) {
  app.def_ = &character_or_default(whole_c_str(app.settings_.character));
  // Writes the id back, so that after a fallback the settings name the character really in use.
  app.settings_.character = app.def_->id;
}

// --- The tick's steps

void App::Steps::poll_clock(App& app, uint32_t now_ms) { app.clock_.update(now_ms); }

void App::Steps::voice_step(App& app, uint32_t now_ms) {
  app.voice_.poll(now_ms);
  // Empties the queue in order, so several events from one poll are all handled in this tick.
  for (VoiceEvent event = app.voice_.pop_event(); event != VoiceEvent::None;
       event = app.voice_.pop_event()) {
    on_voice_event(app, event, now_ms);
  }
}

void App::Steps::brightness_step(App& app, uint32_t /*now_ms*/) { apply_brightness(app); }

// The view of a hidden home page neither animates nor draws.
void App::Steps::view_step(App& app, uint32_t now_ms) {
  if (app.current_page_ == 0) app.view_.tick(now_ms);
}

// No widgets exist in this edition.
void App::Steps::widgets_step(App& /*app*/, uint32_t /*now_ms*/) {}

void App::Steps::expire_bubble(App& app, uint32_t now_ms) {
  // The end time counts only while the bubble is shown; an old one could look like a future time
  // after the counter wraps.
  if (!app.bubble_shown_ || !deadline_reached(now_ms, app.bubble_until_)) return;
  if (app.bubble_ != nullptr) app.bubble_->add_flag(ui::ObjectFlag::Hidden);
  app.bubble_shown_ = false;
}

}  // namespace vormelind
