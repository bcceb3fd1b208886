#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/app.h"
#include "app/tick_step.h"
#include "core/local_time.h"

namespace vormelind {

// The steps the App's own files share: each takes the App whose state it
// works on. Only app/ and the App's unit tests include this header; the
// shell and the web API see app/app.h alone.
struct App::Steps {
  using StepFn = void (*)(App& app, uint32_t now_ms);
  struct TickStepEntry {
    TickStep step;
    StepFn run;
  };
  // The tick's steps, in their order.
  static const std::array<TickStepEntry, kTickStepCount> kTickSteps;

  static void poll_clock(App& app, uint32_t now_ms);
  static void update_weather(App& app, uint32_t now_ms);
  static void update_timer(App& app, uint32_t now_ms);
  static void update_ha(App& app, uint32_t now_ms);
  static void update_calendar(App& app, uint32_t now_ms);
  static void update_music(App& app, uint32_t now_ms);
  static void update_ears(App& app, uint32_t now_ms);
  static void voice_step(App& app, uint32_t now_ms);
  static void update_assistant(App& app, uint32_t now_ms);
  static void tick_journal(App& app, uint32_t now_ms);
  static void sleep_step(App& app, uint32_t now_ms);
  static void mood_step(App& app, uint32_t now_ms);
  static void character_step(App& app, uint32_t now_ms);
  static void adult_step(App& app, uint32_t now_ms);
  static void dream_step(App& app, uint32_t now_ms);
  static void brightness_step(App& app, uint32_t now_ms);
  static void view_step(App& app, uint32_t now_ms);
  static void widgets_step(App& app, uint32_t now_ms);
  static void expire_bubble(App& app, uint32_t now_ms);
  static void refresh_overlay(App& app, uint32_t now_ms);

  // --- Settings: load, save, apply
  static void load_settings(App& app);
  // False when the document could not be written (logged).
  static bool save_settings(App& app);
  static bool store_settings(App& app, const Settings& settings);
  // Copies a stored document that could not be read to "<key>-unreadable"
  // before a save replaces it, and logs both.
  static void keep_unreadable(const char* key, const std::string& text, const std::string& error);
  // True once nothing readable is stored under the key.
  static bool forget_stored(App& app, const char* key);
  // Every per-area step, in the order a settings change runs them.
  static void apply_areas(App& app);
  static void apply_audio(App& app);
  static void apply_adult_scenes(App& app);
  static void apply_music(App& app);
  static void apply_sleep(App& app);
  static void apply_timer_options(App& app);
  static void apply_brightness(App& app);
  static void apply_calendar(App& app);
  static void apply_weather(App& app);
  static void apply_home_assistant(App& app);
  static void choose_character(App& app);

  // --- The character
  static uint32_t next_random(App& app);
  static void on_mood_changed(App& app, Mood mood, bool speak);
  static void update_mood_params(App& app);
  static void update_status_led(App& app);
  // One phrase of the list in the settings' language; null for an empty list.
  static const char* pick_phrase(App& app, const LinePair& list);
  // The character's babble for a text.
  static void speak(App& app, const char* text);
  static void set_focus(App& app, bool on, const char* owner);
  // A simulated weather replaces the fetched one until called with null.
  static void set_weather_override(App& app, const WeatherNow* weather);

  // --- The journal
  static void load_journal(App& app);
  static void on_unlocked(App& app, uint32_t bits);
  static void refresh_accessories(App& app);
  // Says the day's summary when it is due; true when said. A touch forces
  // it past the presence, page, bubble and mood checks.
  static bool daily_review(App& app, bool forced);
  static void announce_album(App& app, uint32_t now_ms);
  // The App's local time while the clock is known.
  static std::optional<LocalTime> journal_clock(const App& app);
  static void count_assistant_task(App& app);
  static void note_interaction(App& app, uint32_t now_ms);

  // --- Voice answers
  // Dispatches a finished turn's request with the App's services and applies the reply.
  static void answer_voice_intent(App& app, const VoiceIntent& intent);
  static void apply_intent_reply(App& app, const IntentReply& reply, uint32_t now_ms);
  // A voice client event of this tick; the answer and a failure are spoken.
  static void on_voice_event(App& app, VoiceEvent event, uint32_t now_ms);
  static void react_to_emotion(App& app, Emotion emotion, uint32_t now_ms);

  // --- The character's own life: moods, sounds, sleep, touch, adult scenes
  // True when the character was asleep.
  static bool wake(App& app, EventSource reason);
  // Sleep that a sound ended: the wake is logged and remembered.
  static void log_wake(App& app, EventSource reason, uint32_t time_ms);
  static bool play_sound(App& app, SoundId id);
  static bool play_sound_at(App& app, SoundId id, uint8_t priority);
  static void mood_sound(App& app, Mood mood);
  // Not within the quiet hours; during focus work only the assistant's call.
  static bool gentle_sound(App& app, SoundId id);
  static void touch_sound(App& app, bool stroke, bool cheered);
  // Reactions with a sound of their own keep mood sounds quiet until then.
  static void hold_mood_sounds(App& app, uint32_t until_ms) {
    app.mood_sound_hold_ms_ = until_ms;
    app.mood_sounds_held_ = true;
  }
  static SoundId zone_sound(const App& app, int zone);
  static const char* petting_line(App& app, int row);
  // 0 focus start, 1 touched in focus, 2 time up, 3 break starts, 4 break over.
  static const char* timer_line(App& app, int kind);
  static bool scene_ready(const App& app, int row, uint32_t now_ms);
  // True when a clip was started.
  static bool adult_scene(App& app, int row, uint32_t now_ms, int32_t times_seen);
  // True when a scene took the tap.
  static bool adult_tap_scene(App& app, bool greeting_due, uint32_t now_ms);
  // A player started or changed its track; true when the repeat scene played.
  static bool track_repeat_scene(App& app, const PlayerState& player, uint32_t now_ms);
  static bool tests_red_scene(App& app, uint32_t now_ms);
  static void follow_pointer(App& app, uint32_t now_ms);
  static void update_character_context(App& app, uint32_t now_ms);
  static void schedule_quirk(App& app, int row, uint32_t now_ms);
  static void show_quirk(App& app, uint32_t now_ms);
  static void answer_touch(App& app, const JournalNote& note, int zone, uint8_t quick);
  static void say_mood_phrase(App& app);
  static void idle_remark(App& app, uint32_t now_ms);
  static bool timer_running(const App& app);
  static bool timer_alert_showing(const App& app);
  static bool assistant_working(const App& app);

  // --- Ears: the microphone's sound events, and music the computer plays
  static void react_to_sound(App& app, SoundEvent event, uint32_t now_ms);
  static void note_ears_activity(App& app);
  static bool ears_night(const App& app);
  static void take_ears_events(App& app, uint32_t now_ms);
  static bool music_player_playing(App& app);

  // --- Reactions to the weather, the music and Home Assistant; idle remarks
  static void say_weather_change(App& app, const WeatherOutfit& old_outfit,
                                 const WeatherOutfit& new_outfit);
  static void comment_on_music(App& app, bool forced, uint32_t now_ms);
  static const char* music_comment_line(App& app, bool liked);
  static const char* remark_line(App& app, int row);
  static void follow_music(App& app, uint32_t now_ms);
  static bool may_react_to_music(const App& app);
  static void nod_along(App& app, bool known_music, uint32_t now_ms);
  static int trick_clip(App& app);
  static bool context_remark(App& app);
  static void on_ha_rule(App& app, const HaRuleEvent& firing);
  static void log_entity_list(App& app);

  // --- The screen's objects, all on display_'s screen; rebuilt by build_ui.
  static void build_ui(App& app);
  static void on_character_event(ui::Event& event);
  static void on_bubble_clicked(ui::Event& event);
  static void on_row_clicked(ui::Event& event);
  static void build_voice_panel(App& app);
  static void build_overlay(App& app);
  static void build_bubble(App& app);
  static void layout_bubble_objects(App& app, bool raised);
  static bool bubble_raised(const App& app);
  // Whether the character woke up a moment ago; the bubble then clears its
  // sleepy head.
  static bool woke_recently(const App& app, uint32_t now_ms);
  static void update_focus_panel(App& app);
  // Every path that ends the focus ends here, so the panel never keeps a stale text.
  static void clear_focus(App& app);
  // Ends the focus once the mood engine has stopped waiting.
  static void follow_waiting(App& app);

  // --- Reactions: the timer and the Pomodoro cycle, the coding assistant
  // and the drink reminder, calendar reminders.
  static void on_timer_event(App& app, TimerEvent event, uint32_t now_ms);
  static bool pomodoro_focus_now(const App& app);
  static void release_timer_focus(App& app);
  static void react_to_assistant(App& app, ClaudeSignal signal, const ClaudeSummary& summary,
                                 uint32_t now_ms);
  static void update_waiting_focus(App& app, const ClaudeSummary& summary);
  static bool assistant_focus_held(const App& app);
  static void fill_session_chips(App& app, const ClaudeSummary& summary);
  static void blink_waiting_chips(App& app, uint32_t now_ms);
  static void remark_on_activity(App& app, const ClaudeSummary& summary, uint32_t now_ms);
  static void drink_reminder(App& app, uint32_t now_ms);
  static uint16_t assistant_icons(const App& app, const ClaudeSummary& summary);
  static const char* assistant_line(App& app, int row);
  // The bubble lists the sessions; the assistant row's click.
  static void say_session_list(App& app);
  static void configure_reminders(App& app);
  static void announce_reminder(App& app, const DueReminder& item, int more, uint32_t now_ms);
  static const char* reminder_phrase(App& app, bool started);
  static void end_reminder(App& app);
  // Today's appointments in one sentence, or empty.
  static std::string today_summary(App& app);
};

}  // namespace vormelind
