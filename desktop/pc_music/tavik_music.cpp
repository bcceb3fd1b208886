#include <cmath>

#include "desktop/tavik.h"

namespace tavik {

namespace {

constexpr float kMinDancePeriodMs = 200.0f;
constexpr double kDoubleBelowMs = 380.0;
constexpr double kLeadMs = 45.0;  // the movement lands on the beat
constexpr double kLateFraction = 0.35;
constexpr double kMinDanceGap = 0.6;

}  // namespace

DanceStep next_dance_step(const MusicSnapshot& s, uint32_t now_ms, int64_t last_danced_beat,
                          uint32_t last_dance_ms) {
  DanceStep step;
  if (!s.beat || s.period_ms < kMinDancePeriodMs) return step;
  double interval = s.period_ms;
  if (interval < kDoubleBelowMs) interval *= 2.0;
  const double beat = (now_ms + kLeadMs - s.last_beat_ms) / interval;
  const double whole = std::floor(beat);
  const double fraction = beat - whole;
  step.beat = static_cast<int64_t>(whole);
  step.interval_ms = static_cast<uint32_t>(interval);
  step.wait_ms = static_cast<uint32_t>((1.0 - fraction) * interval + 1.0);
  step.due = step.beat != last_danced_beat && fraction < kLateFraction &&
             now_ms - last_dance_ms > kMinDanceGap * interval;
  return step;
}

void Tavik::update_music_listening(uint32_t now_ms) {
  const bool out = window.visible() && (away_flags & ~kAwayQuit) == 0;
  music.set_active(desktop.pc_music && out);
  const MusicSnapshot s = music.snapshot();
  music_wait_ms = kInitialMusicWaitMs;
  app.set_pc_music(s.music);
  if (!out || !app.may_dance()) return;
  const DanceStep step = next_dance_step(s, now_ms, last_danced_beat, last_dance_ms);
  if (step.wait_ms != 0) music_wait_ms = step.wait_ms;
  if (!step.due) return;
  ++beats_danced;
  last_danced_beat = step.beat;
  last_dance_ms = now_ms;
  app.view().beat(static_cast<int32_t>(step.interval_ms), now_ms);
}

}  // namespace tavik
