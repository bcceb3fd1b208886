#include <algorithm>
#include <cmath>

#include "desktop/tavik.h"

namespace tavik {

namespace {

constexpr float kMinDancePeriodMs = 200.0f;
constexpr double kDoubleBelowMs = 380.0;
constexpr double kLeadMs = 45.0;  // the movement lands on the beat
constexpr double kLateFraction = 0.35;
constexpr double kMinDanceGap = 0.6;
constexpr double kClockSpanMs = 4294967296.0;

// now_ms - time_ms on the 32-bit clock, as a signed difference: a time
// just before the wrap is a moment ago, not 49 days ahead.
double ms_since(uint32_t now_ms, double time_ms) {
  double since = std::fmod(now_ms - time_ms, kClockSpanMs);
  if (since >= kClockSpanMs / 2) since -= kClockSpanMs;
  if (since < -kClockSpanMs / 2) since += kClockSpanMs;
  return since;
}

// Where the last step stands, seen from now.
struct LastStep {
  double step_ago_ms;  // since the last step
  double beat_ago_ms;  // since the beat it was for
};

LastStep last_step_seen(uint32_t now_ms, uint32_t last_danced_beat_ms, uint32_t last_dance_ms) {
  // A step is never ahead of now; its beat lies within a beat of the step,
  // which keeps the difference small whatever the clock did in between.
  const double step_ago = now_ms - last_dance_ms;
  const double beat_before_step = static_cast<int32_t>(last_dance_ms - last_danced_beat_ms);
  return {step_ago, step_ago + beat_before_step};
}

}  // namespace

DanceStep next_dance_step(const MusicSnapshot& s, uint32_t now_ms, uint32_t last_danced_beat_ms,
                          uint32_t last_dance_ms) {
  DanceStep step;
  if (!s.beat || s.period_ms < kMinDancePeriodMs) return step;
  const double period = s.period_ms;
  const double interval = period < kDoubleBelowMs ? 2.0 * period : period;
  const double next_after = interval - period / 2.0;  // a new beat to dance lies beyond this
  const double window = kLateFraction * interval;
  const double gap = kMinDanceGap * interval;
  step.interval_ms = static_cast<uint32_t>(interval);

  // The latest beat at or before now + lead, as an offset from now.
  const double ahead = ms_since(now_ms, s.last_beat_ms) + kLeadMs;
  const double beat_in = std::floor(ahead / period) * period - (ahead - kLeadMs);
  LastStep last = last_step_seen(now_ms, last_danced_beat_ms, last_dance_ms);
  step.due = beat_in + last.beat_ago_ms > next_after && kLeadMs - beat_in < window &&
             last.step_ago_ms > gap;
  if (step.due) {
    step.beat_ms = now_ms + static_cast<uint32_t>(static_cast<int32_t>(std::lround(beat_in)));
    last = {0.0, -beat_in};
  }

  // The first beat to dance from here: it is new, its window is still
  // open, and the gap since the last step has passed by then.
  for (int later = 0; later < 4; ++later) {
    const double beat = beat_in + later * period;
    if (beat + last.beat_ago_ms <= next_after) continue;
    const double from = std::max({0.0, beat - kLeadMs, gap - last.step_ago_ms});
    if (from >= beat - kLeadMs + window) continue;
    step.wait_ms = static_cast<uint32_t>(from) + 1;
    return step;
  }
  step.wait_ms = step.interval_ms;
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
  last_danced_beat = step.beat_ms;
  last_dance_ms = now_ms;
  dance_steps_seen[beats_danced % dance_steps_seen.size()] = {now_ms, step.beat_ms};
  app.view().beat(static_cast<int32_t>(step.interval_ms), now_ms);
}

}  // namespace tavik
