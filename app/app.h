#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/life/adult_scene_state.h"
#include "app/app_ports.h"
#include "app/hearing/ears_detector.h"
#include "app/event_sink.h"
#include "app/hearing/listening_stretch.h"
#include "app/life/mood_engine.h"
#include "app/life/sleep_controller.h"
#include "app/life/touch_zones.h"
#include "app/ui_snapshot.h"
#include "assistant/claude_sessions.h"
#include "assistant/timer_service.h"
#include "assistant/voice_client.h"
#include "character/character_def.h"
#include "character/view/character_view.h"
#include "core/data_source.h"
#include "core/claude_words.h"
#include "core/mood_words.h"
#include "core/music_words.h"
#include "core/sound_words.h"
#include "core/timer_words.h"
#include "core/journal.h"
#include "core/settings.h"
#include "core/system_time_source.h"
#include "core/weather_outfit.h"
#include "home_assistant/ha_rule_set.h"
#include "home_assistant/ha_service.h"
#include "music/music_service.h"
#include "weather_calendar/calendar_service.h"
#include "weather_calendar/reminder_tracker.h"
#include "weather_calendar/weather_service.h"

namespace ui {
class Display;
class Event;
class Label;
class Object;
class InputDevice;
}  // namespace ui

namespace vormelind {

class TickObserver;

// The core of the character: the live settings, every service, the
// character view and the character's own state. The shell builds it once,
// starts it once and ticks it once per main-loop turn; everything here runs
// on the main thread and takes no locks.
//
// This header is what the shell, the web API and the tests that drive the
// App call. The steps the App's own files share are in app/app_steps.h.
class App final : public EventSink {
 public:
  // Slots of the data-source table that widgets read.
  enum SourceSlot : uint8_t {
    kSourceTime, kSourceWeather, kSourceHomeAssistant, kSourceSpare, kSourceTimer,
    kSourceCalendar, kSourceMusic, kSourceCount
  };

  static constexpr uint32_t kInitialRandomState = 0x1234567;
  static constexpr uint32_t kZeroSeedReplacement = 0x9e3779b9;
  static constexpr uint32_t kMoodSeedMask = 0x5a5a5a5a;
  static constexpr uint32_t kMoodPhraseMs = 4500;
  static constexpr uint32_t kSavedLineMs = 4500;
  static constexpr uint32_t kTestSoundLineMs = 4500;
  static constexpr uint8_t kNightBrightness = 8;
  static constexpr size_t kSavedLineBytes = 95;

  App();
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // --- Life cycle
  void start(const AppPorts& ports);
  void tick();
  // Milliseconds until a tick has work that nothing else announces: the
  // character's next picture or sound, the end of the speech bubble, the
  // timer's next second; at most kServicePollMs, within which the services
  // look at their transports and clocks. 0 when a tick is due now.
  static constexpr uint32_t kServicePollMs = 1000;
  uint32_t next_tick_in(uint32_t now_ms) const;
  void event(uint8_t kind, const char* text) override;

  // --- Settings
  const Settings& settings() const { return settings_; }
  // Stores `next`, then applies it. False when it could not be stored:
  // then nothing has changed.
  bool apply_settings(const Settings& next, bool announce);
  // False when a stored document stayed; what was removed is reset.
  bool factory_reset();
  // False when the emptied journal could not be stored: it stays as it was.
  bool reset_memory();

  // --- The character
  int current_hour() const;
  // UTC seconds of the system clock; callers check that the clock is valid.
  int64_t utc_now() const;
  std::string display_name() const;
  Mood mood() const { return mood_; }
  WeatherOutfit current_props() const;
  // The web API's sound test: a named sound, or with no name the text as
  // babble; plays at priority 3 and the given volume (0: the configured one).
  bool play_test_sound(const char* name, const char* text, uint8_t volume);
  // Shows the speech bubble for duration_ms; raised starts it higher, over
  // whatever the character wears on its head. Nothing while asleep.
  void say(const char* text, uint32_t duration_ms, bool raised = false);
  static constexpr uint32_t kSetMoodDefaultMs = 60000;
  static constexpr uint32_t kMoodSoundHoldMs = 1500;
  // Forces the mood for the duration (0: one minute); animate plays the
  // animator's transition clip at the change.
  void set_mood(Mood mood, uint32_t duration_ms, bool animate);
  // The PC-music beat follower asks whether the character may dance.
  bool may_dance() const;
  // Recent user input at the computer.
  void note_user_input(uint32_t time_ms);
  // Non-zero while something keeps the character awake.
  uint8_t busy_reason(uint32_t now_ms) const;
  // The shell's PC-music listener holds a tempo lock.
  void set_pc_music(bool on) { pc_music_ = on; }

  // --- The canvas the shell's window gives
  // The text line height at a pixel scale; the shell sizes the window by it.
  static int32_t font_px_for_scale(int32_t scale);
  // The canvas size and where the character stands in it; the bubble may
  // use the whole canvas again until the shell says otherwise.
  void set_geometry(int32_t scale, int32_t width, int32_t height, int32_t char_x, int32_t char_y);
  // The part of the canvas the user can see.
  void set_bubble_anchor(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // A tap (hit: on the character, at sprite cell x, y) or a stroke.
  void on_touch(bool stroke, bool hit, int32_t x, int32_t y);
  // The pointer the character looks after when it is pressed.
  void set_pointer(const ui::InputDevice* pointer) { pointer_ = pointer; }

  // --- The screen
  // The toolkit display the screen is built on; the shell gives it before
  // start. Without one there is no screen and nothing is said.
  void set_display(ui::Display* display) { display_ = display; }
  // Ends the bubble at the next tick.
  void touch_bubble();
  void show_page(int page);
  UiSnapshot ui_snapshot() const;

  // --- The journal
  // Counts one event of the character's day and reacts to what it unlocked.
  JournalNote note_journal(JournalCounter counter);
  bool has_accessory_sprite(int index) const;
  // False when the journal could not be written; it stays dirty.
  bool save_journal();

  // --- Ears: the microphone's sound events, and music the computer plays
  static constexpr uint32_t kEarsHoldMs = 1500;
  static constexpr uint32_t kStartleLineMs = 1800;
  static constexpr uint32_t kKnockLineMs = 2500;
  static constexpr uint32_t kKnockWaitingMs = 4000;
  static constexpr uint32_t kMusicLineMs = 2500;
  static constexpr uint32_t kMusicGreetingGapMs = 600000;
  static constexpr int kEarsFramesPerTick = 32;

  // --- The services and the view
  const AppPorts& ports() const { return ports_; }
  const CharacterDef* character() const { return def_; }
  CharacterView& view() { return view_; }
  const SystemTimeSource& clock() const { return clock_; }
  DataSource* source(SourceSlot slot) const { return sources_[slot]; }
  TimerService& timer() { return timer_; }
  ClaudeSessions& claude() { return claude_; }
  VoiceClient& voice() { return voice_; }
  CalendarService& calendar() { return calendar_; }
  WeatherService& weather() { return weather_; }
  HaService& home_assistant() { return ha_; }
  MusicService& music() { return music_; }
  // Told of every tick step just before it runs.
  void set_tick_observer(TickObserver* observer) { tick_observer_ = observer; }

  // --- State the shell, the device facade and tests read
  const WeatherOutfit& outfit() const { return outfit_; }
  const Journal& journal() const { return journal_; }
  const AdultSceneState& adult() const { return adult_; }
  const SleepController& sleep() const { return sleep_; }
  uint32_t random_state() const { return rng_; }
  uint32_t mood_seed() const { return mood_seed_; }
  uint32_t shown_accessories() const { return shown_accessories_; }
  uint32_t pending_album() const { return pending_album_; }
  bool present() const { return present_; }
  uint16_t status_icons() const { return status_icons_; }
  bool fireworks_active() const;
  bool pomodoro_focus() const { return pomodoro_focus_; }
  bool focus_on() const { return focus_on_; }
  const std::string& focus_owner() const { return focus_owner_; }
  bool bubble_shown() const { return bubble_shown_; }
  uint32_t bubble_until() const { return bubble_until_; }
  // The bubble label's text, also after the bubble has gone.
  std::string bubble_text() const;
  int current_page() const { return current_page_; }
  int32_t pixel_scale() const { return pixel_scale_; }
  int32_t char_x() const { return char_x_; }
  int32_t char_y() const { return char_y_; }
  const std::array<int32_t, 4>& bubble_area() const { return bubble_area_; }
  bool skip_mood_phrase() const { return skip_mood_phrase_; }

  const MoodEngine& mood_engine() const { return mood_engine_; }
  const LevelTimer& idle_timer() const { return idle_timer_; }
  uint32_t wake_time() const { return wake_ms_; }
  bool just_woke() const { return just_woke_; }
  const TapCounter& quick_taps() const { return quick_taps_; }
  bool quirk_pending() const { return quirk_pending_; }
  const std::string& quirk_text() const { return quirk_text_; }
  uint32_t quirk_time() const { return quirk_ms_; }
  bool dream_ready() const { return dream_ready_; }
  int dream_index() const { return dream_index_; }
  SoundId last_sound() const { return last_sound_id_; }

  const EarsDetector& ears() const { return ears_; }
  bool mic_on() const { return mic_on_; }
  SoundEvent last_sound_event() const { return last_sound_event_; }
  uint32_t last_sound_event_time() const { return last_sound_event_ms_; }
  uint32_t last_nod_time() const { return last_nod_ms_; }
  const ListeningStretch& listening_stretch() const { return stretch_; }
  const std::string& alert_focus_text() const { return alert_focus_text_; }

  // The timer's alert still waits for the user (the tray shows it).
  bool timer_alert_pending() const { return timer_.alert != TimerEvent::None; }
  bool timer_focus() const { return timer_focus_; }
  bool timer_light_blinking() const { return timer_light_blinking_; }
  bool assistant_waiting_focus() const { return assistant_waiting_focus_; }
  bool assistant_dismissed() const { return assistant_dismissed_; }
  bool reminder_shown() const { return reminder_shown_; }

  // The steps the App's own files share, and their unit tests call.
  struct Steps;

 private:
  AppPorts ports_;
  Settings settings_;
  uint32_t rng_ = kInitialRandomState;
  uint32_t mood_seed_ = 0;  // the mood engine's own generator starts here
  Mood mood_ = Mood::Awake;
  SystemTimeSource clock_;  // on the platform's local time
  std::array<DataSource*, kSourceCount> sources_{};
  const CharacterDef* def_ = nullptr;
  CharacterView view_;
  int32_t pixel_scale_ = 3;
  int32_t canvas_width_ = 450;
  int32_t canvas_height_ = 600;
  int32_t char_x_ = 129;
  int32_t char_y_ = 140;
  std::array<int32_t, 4> bubble_area_{0, 0, 450, 600};  // left, top, right, bottom
  int current_page_ = 0;

  uint32_t bubble_until_ = 0;
  bool bubble_shown_ = false;
  bool skip_mood_phrase_ = false;
  bool focus_on_ = false;
  std::string focus_owner_;

  int brightness_sent_ = -1;

  WeatherService weather_{nullptr, 0};
  WeatherOutfit outfit_{};
  bool weather_reevaluate_ = false;

  TimerService timer_;
  std::string timer_options_text_;
  bool timer_options_valid_ = false;
  bool pomodoro_focus_ = false;

  HaService ha_;

  uint32_t last_sound_ms_ = 0;
  bool sound_played_ = false;
  ClaudeSessions claude_;
  uint16_t status_icons_ = 0;

  Journal journal_;
  uint32_t pending_album_ = 0;  // unlocks still to be announced
  uint32_t shown_accessories_ = 0;
  uint32_t presence_time_ = 0;
  bool present_ = false;  // someone interacted since the start or the memory reset
  uint32_t last_journal_tick_ = 0;
  // A stored file that was not a journal stays until something is counted.
  bool journal_file_kept_ = false;
  bool journal_write_failed_ = false;  // logged once until a write succeeds

  MusicService music_;
  bool music_listening_ = false;

  VoiceClient voice_;

  bool animator_started_ = false;
  AdultSceneState adult_;
  SleepController sleep_;

  CalendarService calendar_;

  MoodEngine mood_engine_;
  LevelTimer idle_timer_;
  uint32_t last_character_step_ms_ = 0;
  uint32_t assistant_turns_seen_ = 0;
  // Stored end times are read only while armed, and disarmed in the tick
  // they pass: an old one would read as ahead again 2^31 ms later.
  uint32_t mood_sound_hold_ms_ = 0;
  bool mood_sounds_held_ = false;
  SoundId last_sound_id_ = SoundId::None;  // the last one the engine took
  uint32_t wake_ms_ = 0;
  bool just_woke_ = false;
  bool timer_was_running_ = false;
  TapCounter quick_taps_;
  const ui::InputDevice* pointer_ = nullptr;
  bool pointer_pressed_ = false;
  std::string last_track_key_;
  uint32_t last_track_ms_ = 0;
  std::string quirk_text_;
  bool quirk_pending_ = false;
  uint32_t quirk_ms_ = 0;
  bool dream_ready_ = false;
  int dream_index_ = -1;

  MicMeter mic_meter_;
  EarsDetector ears_;
  bool mic_on_ = false;
  uint32_t ears_clock_ = 0;
  SoundEvent last_sound_event_ = SoundEvent::None;
  uint32_t last_sound_event_ms_ = 0;
  uint32_t beat_interval_ms_ = 0;
  uint32_t beat_measured_ms_ = 0;
  uint32_t last_nod_ms_ = 0;
  uint32_t music_greeting_ms_ = 0;
  bool music_greeted_ = false;
  bool pc_music_ = false;

  // Reactions to the weather, the music and Home Assistant; idle remarks.
  int64_t weather_version_seen_ = -1;
  bool pc_music_noted_ = false;
  Genre genre_class_ = Genre::Unknown;
  uint32_t genre_time_ms_ = 0;
  ListeningStretch stretch_;
  uint32_t music_comment_ms_ = 0;
  bool music_commented_ = false;
  HaRuleSet ha_rules_;
  std::string alert_focus_text_;
  bool ha_list_running_ = false;

  TickObserver* tick_observer_ = nullptr;

  // The screen's objects, all on display_'s screen; rebuilt by the screen build.
  ui::Display* display_ = nullptr;
  ui::Object* screen_ = nullptr;  // null until the first build
  ui::Object* home_ = nullptr;
  ui::Object* page_dots_ = nullptr;
  ui::Object* voice_panel_ = nullptr;
  ui::Object* focus_panel_ = nullptr;
  ui::Label* focus_label_ = nullptr;
  ui::Object* badge_panel_ = nullptr;
  ui::Label* badge_label_ = nullptr;
  ui::Object* assistant_row_ = nullptr;
  uint32_t row_content_ = 0;  // raised whenever the row's chips change
  ui::Object* bubble_ = nullptr;
  ui::Object* bubble_tail_ = nullptr;
  ui::Label* bubble_label_ = nullptr;
  std::vector<ui::Object*> page_containers_;
  bool bubble_raised_ = false;  // of the last layout
  bool bubble_below_ = false;
  std::string overlay_key_;
  bool last_hit_ = false;
  SpritePoint last_cell_{};

  // Reactions: the timer and the Pomodoro cycle, the coding assistant and
  // the drink reminder, calendar reminders.
  bool timer_focus_ = false;
  std::string timer_focus_text_;
  bool timer_light_blinking_ = false;
  uint32_t timer_blink_end_ms_ = 0;
  int32_t timer_blink_phase_ = -1;

  int32_t assistant_version_seen_ = 0;
  bool assistant_waiting_focus_ = false;
  bool assistant_dismissed_ = false;
  std::string assistant_focus_text_;
  SessionActivity last_remark_activity_ = SessionActivity::Idle;
  uint32_t last_remark_ms_ = 0;
  bool remark_made_ = false;
  uint16_t reaction_icon_ = 0;
  uint32_t reaction_icon_end_ms_ = 0;
  uint32_t drink_icon_end_ms_ = 0;
  bool drink_icon_on_ = false;
  int32_t chip_blink_phase_ = -1;
  std::vector<bool> chip_waiting_;

  ReminderTracker reminders_;
  uint32_t last_reminder_check_ms_ = 0;
  bool reminder_shown_ = false;
  bool reminder_quiet_ = false;
  std::string reminder_line_;
  int64_t reminder_end_ = 0;
  uint32_t reminder_event_id_ = 0;
};

// Applies a simulated-weather spec such as "rain,night,temp=4"; an empty or
// null spec ends the simulation. A spec that does not parse gives false with
// the parser's error word and changes nothing.
bool apply_weather_spec(App& app, const char* spec, std::string& error);

// Appends the valid entity ids of one widget's options to a watch list;
// sensors and weather entities are read slowly.
void collect_widget_entities(std::vector<HaWatchItem>& list, const WidgetSlot& slot);

}  // namespace vormelind
