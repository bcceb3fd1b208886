#include "app/app.h"

#include <algorithm>
#include <cstring>

#include "character/sound/babble_notes.h"
#include "character/character_registry.h"
#include "character/sound/sound_recipe.h"
#include "character/sound/sound_engine.h"
#include "core/deadline.h"
#include "core/platform_services.h"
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
constexpr LedColour kFocusLed = {24, 3, 0};

}  // namespace

const std::array<App::TickStepEntry, kTickStepCount> App::kTickSteps = {{
    {TickStep::Clock, &App::poll_clock},
    {TickStep::Weather, &App::update_weather},
    {TickStep::Timer, &App::update_timer},
    {TickStep::HomeAssistant, &App::update_ha},
    {TickStep::Calendar, &App::update_calendar},
    {TickStep::Music, &App::update_music},
    {TickStep::Ears, &App::update_ears},
    {TickStep::Voice, &App::voice_step},
    {TickStep::Assistant, &App::update_assistant},
    {TickStep::Journal, &App::tick_journal},
    {TickStep::Sleep, &App::sleep_step},
    {TickStep::Mood, &App::mood_step},
    {TickStep::Character, &App::character_step},
    {TickStep::Adult, &App::adult_step},
    {TickStep::Dream, &App::dream_step},
    {TickStep::Brightness, &App::brightness_step},
    {TickStep::View, &App::view_step},
    {TickStep::Widgets, &App::widgets_step},
    {TickStep::Bubble, &App::expire_bubble},
    {TickStep::Overlay, &App::refresh_overlay},
}};

App::App() = default;
App::~App() = default;

uint32_t App::next_tick_in(uint32_t now_ms) const {
  const CharacterAnimator& animator = view_.animator();
  // The character step plays what the last view step queued.
  if (animator.pending_sound() != 0 || animator.pending_quirk() != 0) return 0;
  uint32_t next = kServicePollMs;
  if (current_page_ == 0) next = std::min(next, view_.next_frame_in(now_ms, next));
  if (bubble_shown_) next = std::min(next, time_until(now_ms, bubble_until_));
  if (timer_.state == TimerState::Running) {
    const uint32_t to_second = timer_.remaining_ms(now_ms) % 1000;
    next = std::min(next, to_second == 0 ? 1000u : to_second);
  }
  return next;
}

// --- Life cycle

void App::start(const AppPorts& ports) {
  ports_ = ports;

  const uint32_t raw_seed = ports.seed != 0 ? ports.seed : sim::random_seed();
  rng_ = raw_seed != 0 ? raw_seed : kZeroSeedReplacement;
  mood_seed_ = raw_seed ^ kMoodSeedMask;

  load_settings();
  apply_audio();
  load_journal();

  mood_engine_.init(mood_params_from_settings(settings_), mood_seed_);
  update_mood_params();
  mood_engine_.restart_sulk_clock(sim::millis());

  sleep_.asleep = false;
  sleep_.last_activity_ms = sim::millis();

  sim::configure_time_sync(settings_.timezone.c_str(), settings_.ntp_server.c_str());
  apply_brightness();

  sources_[kSourceTime] = &clock_;
  poll_clock(sim::millis());

  weather_ = WeatherService(ports.weather, rng_);
  sources_[kSourceWeather] = &weather_;
  apply_weather();
  apply_timer_options();
  sources_[kSourceTimer] = &timer_;
  voice_.set_transport(ports.voice);
  ha_.set_transport(ports.home_assistant);
  sources_[kSourceHomeAssistant] = &ha_;
  apply_home_assistant();
  calendar_.set_transport(ports.calendar);
  sources_[kSourceCalendar] = &calendar_;
  apply_calendar();
  music_.transport = ports.music;
  sources_[kSourceMusic] = &music_;
  apply_music();
  apply_adult_scenes();
  apply_sleep();

  choose_character();
  build_ui();

  mood_ = mood_engine_.step(sim::millis(), current_hour());
  mood_engine_.take_changed();
  view_.animator().set_mood(mood_, sim::millis(), animator_started_);
  animator_started_ = true;
  update_status_led();
  mood_sound(mood_);

  skip_mood_phrase_ = false;
}

void App::tick() {
  const uint32_t now_ms = sim::millis();
  for (const TickStepEntry& entry : kTickSteps) {
    if (tick_observer_ != nullptr) tick_observer_->step(entry.step);
    (this->*entry.run)(now_ms);
  }
}

void App::event(uint8_t kind, const char* text) {
  switch (kind) {
    case 0:
      set_focus(true, text);
      break;
    case 1:
      set_focus(false, nullptr);
      break;
    case 2:
      count_assistant_task();
      note_interaction(sim::millis());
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
  sim::utc_time(utc);
  return utc;
}

std::string App::display_name() const {
  if (!settings_.name.empty()) return settings_.name;
  if (def_ == nullptr) return {};
  const char* name = settings_.language == "en" ? def_->name_en : def_->name_de;
  return name != nullptr ? name : "";
}

void App::on_mood_changed(Mood mood, bool speak) {
  view_.animator().set_mood(mood, sim::millis(), animator_started_);
  animator_started_ = true;
  update_status_led();
  mood_sound(mood);

  if (speak && !skip_mood_phrase_) {
    // During focus work only the call of a waiting assistant gets through.
    const bool may_speak =
        !pomodoro_focus_ || (mood == Mood::Waiting && assistant_focus_held());
    if (may_speak && def_ != nullptr && def_->moods != nullptr) {
      say(pick_phrase(def_->moods[static_cast<uint8_t>(mood)].lines), kMoodPhraseMs);
    }
  }
  skip_mood_phrase_ = false;
}

void App::update_status_led() {
  if (timer_light_blinking_) return;
  const LedColour colour =
      pomodoro_focus_ ? kFocusLed : kMoodLed[static_cast<uint8_t>(mood_) % std::size(kMoodLed)];
  sim::set_led_rgb(colour.red, colour.green, colour.blue);
}

const char* App::pick_phrase(const LinePair& list) {
  const bool english = settings_.language == "en";
  const std::span<const char* const> lines = english ? list.en : list.de;
  if (lines.empty()) return nullptr;
  if (lines.size() == 1) return lines[0];
  return lines[next_random() % lines.size()];
}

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

bool App::play_sound(SoundId id) { return play_sound_at(id, sound_priority(id)); }

bool App::play_test_sound(const char* name, const char* text, uint8_t volume) {
  if (!sim::speaker_available()) return false;
  SoundClip clip;
  if (name != nullptr && name[0] != '\0') {
    SoundId id = SoundId::None;
    if (!parse_sound(name, &id) || !sound_recipe(id, clip)) return false;
  } else {
    if (text == nullptr || def_ == nullptr) return false;
    const uint32_t seed = variation_seed(text, def_->id);
    if (babble_notes(text, def_->babble_voice.packed(), mood_, seed, clip) == 0) return false;
    say(text, kTestSoundLineMs);
  }
  return sound_engine().play_clip_at(clip, volume);
}

bool App::fireworks_active() const {
  const CharacterRenderer& renderer = view_.renderer();
  return view_.created() && renderer.fireworks().on &&
         sim::millis() - renderer.fireworks().start_ms < CharacterRenderer::kFireworksMs;
}

uint32_t App::next_random() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return rng_;
}

void App::choose_character() {
  def_ = &character_or_default(settings_.character.c_str());
  settings_.character = def_->id;
}

// --- The tick's steps

void App::poll_clock(uint32_t now_ms) { clock_.update(now_ms); }

void App::voice_step(uint32_t now_ms) {
  voice_.poll(now_ms);
  for (VoiceEvent event = voice_.pop_event(); event != VoiceEvent::None;
       event = voice_.pop_event()) {
    on_voice_event(event, now_ms);
  }
}

void App::brightness_step(uint32_t /*now_ms*/) { apply_brightness(); }

// The view of a hidden home page neither animates nor draws.
void App::view_step(uint32_t now_ms) {
  if (current_page_ == 0) view_.tick(now_ms);
}

// No widgets exist in this edition.
void App::widgets_step(uint32_t /*now_ms*/) {}

void App::expire_bubble(uint32_t now_ms) {
  if (!bubble_shown_ || !deadline_reached(now_ms, bubble_until_)) return;
  if (bubble_ != nullptr) bubble_->add_flag(ui::ObjectFlag::Hidden);
  bubble_shown_ = false;
}

}  // namespace vormelind
