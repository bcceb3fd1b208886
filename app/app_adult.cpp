// The adult scenes: clips with a sarcastic line after them, started by
// taps, by the night shift, by an abandoned Pomodoro, a repeated song or red
// tests, each with its own cool-down.
#include <algorithm>
#include <string>

#include "app/app.h"
#include "core/deadline.h"
#include "core/platform_services.h"

namespace vormelind {

namespace {

// The values index def_->adult_scenes, give the bit in the scene masks and are cast to
// JournalEvent for the log, so the order must match all three.
enum SceneRow : int {
  kMorning, kSmoke, kEyeRoll, kPoke, kTestsRed, kPomodoroQuit, kMusicRepeat, kNightShift
};

// A line stays for 3000 ms plus 45 per byte, up to 7500: 20 bytes give 3900 ms, and the cap is
// reached at 100 bytes. Bytes are counted, so an umlaut in UTF-8 counts twice.
constexpr uint32_t kQuirkMinMs = 3000;
constexpr uint32_t kQuirkPerByteMs = 45;
constexpr uint32_t kQuirkMaxMs = 7500;
constexpr uint32_t kSameTrackMs = 90000;
constexpr int kLastNightShiftHour = 3;
constexpr int kFirstMorningHour = 4;
constexpr int kLastMorningHour = 12;

// A scene has either one clip, numbered from 1 with 0 for none, or a list of steps.
bool scene_exists(const AdultSceneDef& scene) { return scene.clip != 0 || !scene.steps.empty(); }

}  // namespace

// The full check before a scene: the row is valid and filled, adult_ allows it now, and the view
// has a character.
bool App::scene_ready(int row, uint32_t now_ms) const {
  if (def_ == nullptr || def_->adult_scenes == nullptr || row < 0 ||
      row >= static_cast<int>(kAdultSceneCount)) {
    return false;
  }
  return scene_exists(def_->adult_scenes[row]) && adult_.allowed(row, now_ms) &&
         view_.def() != nullptr;
}

// Starts the row's clip and returns whether it did. Cool-downs are not looked at here, so callers
// ask scene_ready() first. times_seen matters only to scenes with steps.
bool App::adult_scene(int row, uint32_t now_ms, int32_t times_seen) {
  if (def_ == nullptr || def_->adult_scenes == nullptr || row < 0 ||
      row >= static_cast<int>(kAdultSceneCount)) {
    return false;
  }
  const AdultSceneDef& scene = def_->adult_scenes[row];
  if (!scene_exists(scene)) return false;
  // The view is ticked only on the home page, so the clip needs that page to be seen.
  current_page_ = 0;

  int clip = 0;
  bool last = true;
  const char* suffix = "";
  if (!scene.steps.empty()) {
    const auto count = static_cast<int32_t>(scene.steps.size());
    // With three steps, times_seen 0 or 1 gives index 0, 2 gives 1, and 3 or more stays at 2.
    const int32_t index = times_seen < 1 ? 0 : std::min(count, times_seen) - 1;
    if (scene.steps[index] == kNoStepClip) return false;
    clip = scene.steps[index];
    last = index == count - 1;
    suffix = last ? " (last step)" : " (step)";
  } else {
    const uint16_t numbered =
        mood_ == Mood::Sulky && scene.sulky_clip != 0 ? scene.sulky_clip : scene.clip;
    if (numbered == 0) return false;
    // Step entries are used as indices directly, but clip numbers start at 1: number 5 is index 4.
    clip = numbered - 1;
  }
  if (static_cast<size_t>(clip) >= def_->clips.size()) return false;

  view_.animator().play_clip(clip, now_ms);
  sim::log_printf("adult: %s%s\n", journal_event_name(static_cast<JournalEvent>(row)), suffix);
  // Earlier steps set no cool-down and no line; otherwise the next tap could not reach the
  // following step.
  if (!last) return true;
  adult_.set_deadline(row, now_ms, uint32_t{scene.hold_s} * 1000);
  schedule_quirk(row, now_ms);
  return true;
}

// Callers must have checked def_ and the row. A new line replaces one still waiting, while an
// empty phrase leaves everything as it was.
void App::schedule_quirk(int row, uint32_t now_ms) {
  const AdultSceneDef& scene = def_->adult_scenes[row];
  std::string text =
      format_hour_phrase(scene, settings_.language != "en", next_random(), current_hour());
  if (text.empty()) return;
  quirk_text_ = std::move(text);
  quirk_pending_ = true;
  quirk_ms_ = now_ms + scene.line_delay_ms;
  // Keeps the phrase of the next mood change from talking over the scene's line.
  skip_mood_phrase_ = true;
}

void App::show_quirk(uint32_t now_ms) {
  if (!quirk_pending_ || !deadline_reached(now_ms, quirk_ms_)) return;
  quirk_pending_ = false;
  // A line that falls due on another page is dropped, not postponed.
  if (current_page_ != 0) return;
  const uint32_t show_ms =
      std::min<uint32_t>(kQuirkMaxMs, kQuirkMinMs + kQuirkPerByteMs * quirk_text_.size());
  say(quirk_text_.c_str(), show_ms, true);
  // Set again because a mood change during the delay would have used up the first one.
  skip_mood_phrase_ = true;
}

// Tries the scenes in order of rank: night shift, morning, eye-roll when sulky, the poke steps,
// then eye-roll for quick taps. True means a clip started for this tap.
bool App::adult_tap_scene(bool greeting_due, uint32_t now_ms) {
  if (!adult_.enabled || adult_.locked || pomodoro_focus_) return false;
  const int32_t taps = adult_.note_tap(now_ms);
  const int hour = current_hour();

  // An invalid clock gives hour -1, which fails both this test and the morning one.
  if (hour >= 0 && hour <= kLastNightShiftHour && scene_ready(kNightShift, now_ms)) {
    mood_engine_.note_activity(0, now_ms);
    if (adult_scene(kNightShift, now_ms, 0)) return true;
  }
  if (hour >= kFirstMorningHour && hour <= kLastMorningHour && greeting_due &&
      scene_ready(kMorning, now_ms)) {
    mood_engine_.note_activity(0, now_ms);
    const bool played = adult_scene(kMorning, now_ms, 0);
    const std::string summary = played ? today_summary() : std::string();
    // Joined to the waiting line so both share one bubble, whose time show_quirk() then works out
    // from the combined length.
    if (!summary.empty() && quirk_pending_) quirk_text_ += " " + summary;
    return played;
  }
  if (mood_ == Mood::Sulky && scene_ready(kEyeRoll, now_ms)) {
    mood_engine_.note_activity(0, now_ms);
    if (adult_scene(kEyeRoll, now_ms, 0)) return true;
  }
  if (scene_ready(kPoke, now_ms)) {
    const auto steps = static_cast<int32_t>(def_->adult_scenes[kPoke].steps.size());
    // Taps beyond the last step fall through to the quick-tap scene. On the last step the run
    // count goes back to 0.
    if (steps != 0 && steps >= taps) {
      mood_engine_.touch_activity(now_ms);
      const bool played = adult_scene(kPoke, now_ms, taps);
      if (taps == steps) adult_.run_count = 0;
      return played;
    }
  }
  if (adult_.quick && scene_ready(kEyeRoll, now_ms)) {
    mood_engine_.touch_activity(now_ms);
    return adult_scene(kEyeRoll, now_ms, 0);
  }
  return false;
}

void App::adult_step(uint32_t now_ms) {
  CharacterAnimator& animator = view_.animator();
  if (timer_.quit_pending) {
    // Cleared even if no scene can play, so an old quit cannot set one off later.
    timer_.quit_pending = false;
    if (scene_ready(kPomodoroQuit, now_ms) && current_page_ == 0) {
      adult_scene(kPomodoroQuit, now_ms, 0);
    }
  }
  if (!adult_.enabled || adult_.locked) {
    // Switching off also discards a waiting line and whatever the animator has queued, so neither
    // turns up after switching on again.
    quirk_pending_ = false;
    animator.situation.adult_mask = 0;
    animator.take_pending_quirk();
    return;
  }

  const bool smoke_allowed = scene_ready(kSmoke, now_ms) && current_page_ == 0 && !pomodoro_focus_;
  // Smoke is the one scene offered to the animator for idle play; its row 1 makes the mask 2 or 0.
  animator.situation.adult_mask =
      smoke_allowed ? static_cast<uint16_t>(adult_.ready_mask(now_ms) & (1u << kSmoke)) : 0;

  const uint8_t idle_scene = animator.take_pending_quirk();
  // The animator reports row + 1, with 0 for nothing: 2 means row 1. No clip is started here, only
  // the cool-down and the line are set.
  const int row = idle_scene - 1;
  if (idle_scene != 0 && row < static_cast<int>(kAdultSceneCount) && def_ != nullptr &&
      def_->adult_scenes != nullptr && scene_exists(def_->adult_scenes[row])) {
    adult_.set_deadline(row, now_ms, uint32_t{def_->adult_scenes[row].hold_s} * 1000);
    schedule_quirk(row, now_ms);
    sim::log_printf("adult: %s (quirk)\n", journal_event_name(static_cast<JournalEvent>(row)));
  }

  const int hour = current_hour();
  // Without a tap the night shift starts only when it interrupts nothing: no one-shot clip, no
  // bubble, no sleep, and then only while the assistant works or a timer runs.
  if (hour >= 0 && hour <= kLastNightShiftHour && current_page_ == 0 && animator.one_shot() < 0 &&
      !bubble_shown_ && !sleep_.asleep && scene_ready(kNightShift, now_ms)) {
    const bool working = (settings_.modules.claude && assistant_working()) || timer_running();
    if (working) adult_scene(kNightShift, now_ms, 0);
  }
  show_quirk(now_ms);
}

bool App::track_repeat_scene(const PlayerState& player, uint32_t now_ms) {
  if (!adult_.enabled || adult_.locked) return false;
  const std::string key = player.title + "|" + player.artist;
  // Title and artist both empty leave just the separator, so there is no track to count.
  if (key == "|") return false;
  // The time is that of the last counted report: the same track 89999 ms later is ignored, at
  // 90000 ms it counts again.
  if (key == last_track_key_ && now_ms - last_track_ms_ < kSameTrackMs) return false;
  last_track_key_ = key;
  last_track_ms_ = now_ms;
  // Noted before the focus and page checks, so repeats are counted even while the scene may not
  // play.
  if (!adult_.repeats.note(key, now_ms)) return false;
  if (pomodoro_focus_ || current_page_ != 0) return false;
  return scene_ready(kMusicRepeat, now_ms) && adult_scene(kMusicRepeat, now_ms, 0);
}

bool App::tests_red_scene(uint32_t now_ms) {
  return scene_ready(kTestsRed, now_ms) && adult_scene(kTestsRed, now_ms, 0);
}

}  // namespace vormelind
