// The adult scenes: clips with a sarcastic line after them, started by
// taps, by the night shift, by an abandoned Pomodoro, a repeated song or red
// tests, each with its own cool-down.
#include <algorithm>
#include <string>

#include "app/app_steps.h"
#include "core/deadline.h"
#include "core/platform_services.h"

namespace vormelind {

namespace {

// The values index adult_scenes, select bits in the masks and are cast to JournalEvent for the
// log, so their order must not change on its own.
enum SceneRow : int {
  kMorning, kSmoke, kEyeRoll, kPoke, kTestsRed, kPomodoroQuit, kMusicRepeat, kNightShift
};

constexpr uint32_t kQuirkMinMs = 3000;
constexpr uint32_t kQuirkPerByteMs = 45;
constexpr uint32_t kQuirkMaxMs = 7500;
constexpr uint32_t kSameTrackMs = 90000;
constexpr int kLastNightShiftHour = 3;
constexpr int kFirstMorningHour = 4;
constexpr int kLastMorningHour = 12;

// A clip number counts from 1 with 0 for none, while the steps hold clip indices directly.
bool scene_exists(const AdultSceneDef& scene) { return scene.clip != 0 || !scene.steps.empty(); }

}  // namespace

// Checks switches and cool-downs, which adult_scene does not, so the callers here ask this first.
bool App::Steps::scene_ready(const App& app, int row, uint32_t now_ms) {
  if (app.def_ == nullptr || app.def_->adult_scenes == nullptr || row < 0 ||
      row >= static_cast<int>(kAdultSceneCount)) {
    return false;
  }
  return scene_exists(app.def_->adult_scenes[row]) && app.adult_.allowed(row, now_ms) &&
         app.view_.def() != nullptr;
}

// Starts the row's clip and returns true only if one was started. For a scene with steps,
// times_seen picks the step; the other scenes ignore it.
bool App::Steps::adult_scene(App& app, int row, uint32_t now_ms, int32_t times_seen) {
  if (app.def_ == nullptr || app.def_->adult_scenes == nullptr || row < 0 ||
      row >= static_cast<int>(kAdultSceneCount)) {
    return false;
  }
  const AdultSceneDef& scene = app.def_->adult_scenes[row];
  if (!scene_exists(scene)) return false;
  // show_quirk drops the line on any page but 0, so the scene moves there first.
  app.current_page_ = 0;

  int clip = 0;
  bool last = true;
  const char* suffix = "";
  if (!scene.steps.empty()) {
    const auto count = static_cast<int32_t>(scene.steps.size());
    // Clamped to the existing steps: with three steps, times_seen 0 or 1 gives index 0 and 5 gives
    // index 2.
    const int32_t index = times_seen < 1 ? 0 : std::min(count, times_seen) - 1;
    if (scene.steps[index] == kNoStepClip) return false;
    clip = scene.steps[index];
    last = index == count - 1;
    suffix = last ? " (last step)" : " (step)";
  } else {
    const uint16_t numbered =
        app.mood_ == Mood::Sulky && scene.sulky_clip != 0 ? scene.sulky_clip : scene.clip;
    if (numbered == 0) return false;
    clip = numbered - 1;
  }
  if (static_cast<size_t>(clip) >= app.def_->clips.size()) return false;

  app.view_.animator().play_clip(clip, now_ms);
  sim::log_printf("adult: %s%s\n", journal_event_name(static_cast<JournalEvent>(row)), suffix);
  // An earlier step sets neither a cool-down nor a line, which lets the next tap continue the
  // series.
  if (!last) return true;
  app.adult_.set_deadline(row, now_ms, uint32_t{scene.hold_s} * 1000);
  schedule_quirk(app, row, now_ms);
  return true;
}

// There is room for one pending line: a new one replaces the old, while an empty text leaves the
// old one waiting. Callers must have checked def_, adult_scenes and the row.
void App::Steps::schedule_quirk(App& app, int row, uint32_t now_ms) {
  const AdultSceneDef& scene = app.def_->adult_scenes[row];
  std::string text = format_hour_phrase(scene, app.settings_.language != "en", next_random(app),
                                        app.current_hour());
  if (text.empty()) return;
  app.quirk_text_ = std::move(text);
  app.quirk_pending_ = true;
  app.quirk_ms_ = now_ms + scene.line_delay_ms;
  app.skip_mood_phrase_ = true;
}

void App::Steps::show_quirk(App& app, uint32_t now_ms) {
  if (!app.quirk_pending_ || !deadline_reached(now_ms, app.quirk_ms_)) return;
  // Cleared before the page test, so a line that falls due on another page is lost rather than
  // shown late.
  app.quirk_pending_ = false;
  if (app.current_page_ != 0) return;
  // The time grows with the bytes of the text: 40 bytes show for 4800 ms, and the maximum is
  // reached at 100.
  const uint32_t show_ms =
      std::min<uint32_t>(kQuirkMaxMs, kQuirkMinMs + kQuirkPerByteMs * app.quirk_text_.size());
  app.say(app.quirk_text_.c_str(), show_ms, true);
  app.skip_mood_phrase_ = true;
}

// Picks at most one scene for a tap, trying night shift, morning, sulky eye roll, poke and quick
// eye roll in that order. False means that the tap started no scene.
bool App::Steps::adult_tap_scene(App& app, bool greeting_due, uint32_t now_ms) {
  if (!app.adult_.enabled || app.adult_.locked || app.pomodoro_focus_) return false;
  // Counted before the choice, so a tap spent on another scene still advances the run; the poke
  // may then begin at its second step.
  const int32_t taps = app.adult_.note_tap(now_ms);
  const int hour = app.current_hour();

  if (hour >= 0 && hour <= kLastNightShiftHour && scene_ready(app, kNightShift, now_ms)) {
    app.mood_engine_.note_activity(0, now_ms);
    if (adult_scene(app, kNightShift, now_ms, 0)) return true;
  }
  if (hour >= kFirstMorningHour && hour <= kLastMorningHour && greeting_due &&
      scene_ready(app, kMorning, now_ms)) {
    app.mood_engine_.note_activity(0, now_ms);
    const bool played = adult_scene(app, kMorning, now_ms, 0);
    const std::string summary = played ? today_summary(app) : std::string();
    // The summary rides on the morning line and is dropped when that scene scheduled none.
    if (!summary.empty() && app.quirk_pending_) app.quirk_text_ += " " + summary;
    // A morning scene that fails to start ends the choice here, whereas the night shift and the
    // sulky eye roll fall through to the next candidate.
    return played;
  }
  if (app.mood_ == Mood::Sulky && scene_ready(app, kEyeRoll, now_ms)) {
    app.mood_engine_.note_activity(0, now_ms);
    if (adult_scene(app, kEyeRoll, now_ms, 0)) return true;
  }
  if (scene_ready(app, kPoke, now_ms)) {
    const auto steps = static_cast<int32_t>(app.def_->adult_scenes[kPoke].steps.size());
    // Once the run is longer than the poke's steps, the tap passes on to the quick eye roll.
    if (steps != 0 && steps >= taps) {
      app.mood_engine_.touch_activity(now_ms);
      const bool played = adult_scene(app, kPoke, now_ms, taps);
      // After the last step the next tap counts as 1 again.
      if (taps == steps) app.adult_.run_count = 0;
      return played;
    }
  }
  if (app.adult_.quick && scene_ready(app, kEyeRoll, now_ms)) {
    app.mood_engine_.touch_activity(now_ms);
    return adult_scene(app, kEyeRoll, now_ms, 0);
  }
  return false;
}

void App::Steps::adult_step(App& app, uint32_t now_ms) {
  CharacterAnimator& animator = app.view_.animator();
  app.adult_.end_cool_downs(now_ms);  // also while the scenes are off
  if (app.timer_.quit_pending) {
    // Taken whether or not the scene can play, so an abandoned Pomodoro is not answered later.
    app.timer_.quit_pending = false;
    if (scene_ready(app, kPomodoroQuit, now_ms) && app.current_page_ == 0) {
      adult_scene(app, kPomodoroQuit, now_ms, 0);
    }
  }
  if (!app.adult_.enabled || app.adult_.locked) {
    app.quirk_pending_ = false;
    animator.situation.adult_mask = 0;
    // Taking the animator's request discards it, so it cannot surface once the scenes are switched
    // on again.
    animator.take_pending_quirk();
    return;
  }

  const bool smoke_allowed =
      scene_ready(app, kSmoke, now_ms) && app.current_page_ == 0 && !app.pomodoro_focus_;
  // Only the smoke row is offered to the animator for idle play; the mask is therefore either 2 or
  // 0.
  animator.situation.adult_mask =
      smoke_allowed ? static_cast<uint16_t>(app.adult_.ready_mask(now_ms) & (1u << kSmoke)) : 0;

  // The animator reports the row plus one, with 0 for none. No clip is started for it here, only
  // the cool-down and the line.
  const uint8_t idle_scene = animator.take_pending_quirk();
  const int row = idle_scene - 1;
  if (idle_scene != 0 && row < static_cast<int>(kAdultSceneCount) && app.def_ != nullptr &&
      app.def_->adult_scenes != nullptr && scene_exists(app.def_->adult_scenes[row])) {
    app.adult_.set_deadline(row, now_ms, uint32_t{app.def_->adult_scenes[row].hold_s} * 1000);
    schedule_quirk(app, row, now_ms);
    sim::log_printf("adult: %s (quirk)\n", journal_event_name(static_cast<JournalEvent>(row)));
  }

  const int hour = app.current_hour();
  // Without a tap, the night shift needs a free stage: page 0, no one-shot clip, no bubble and
  // nobody asleep, besides work going on.
  if (hour >= 0 && hour <= kLastNightShiftHour && app.current_page_ == 0 &&
      animator.one_shot() < 0 && !app.bubble_shown_ && !app.sleep_.asleep &&
      scene_ready(app, kNightShift, now_ms)) {
    const bool working =
        (app.settings_.modules.claude && assistant_working(app)) || timer_running(app);
    if (working) adult_scene(app, kNightShift, now_ms, 0);
  }
  show_quirk(app, now_ms);
}

bool App::Steps::track_repeat_scene(App& app, const PlayerState& player, uint32_t now_ms) {
  if (!app.adult_.enabled || app.adult_.locked) return false;
  const std::string key = player.title + "|" + player.artist;
  if (key == "|") return false;
  // The 90 s run from the last counted report; ignored reports do not extend them, so steady
  // reports of one track count again after that time.
  if (key == app.last_track_key_ && now_ms - app.last_track_ms_ < kSameTrackMs) return false;
  app.last_track_key_ = key;
  app.last_track_ms_ = now_ms;
  // Counted before focus and page are looked at, so a third play during a focus phase uses up the
  // repeat without a scene.
  if (!app.adult_.repeats.note(key, now_ms)) return false;
  if (app.pomodoro_focus_ || app.current_page_ != 0) return false;
  return scene_ready(app, kMusicRepeat, now_ms) && adult_scene(app, kMusicRepeat, now_ms, 0);
}

bool App::Steps::tests_red_scene(App& app, uint32_t now_ms) {
  // There is no page check here, so this scene may pull the display back to page 0.
  return scene_ready(app, kTestsRed, now_ms) && adult_scene(app, kTestsRed, now_ms, 0);
}

}  // namespace vormelind
