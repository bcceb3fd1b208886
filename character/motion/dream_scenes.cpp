/*
 * Chooses a dream scene from what happened in the day and works out how its picture looks at a
 * given moment. DayStats turns journal rows into counts per topic, dream_scene_weight turns a
 * count into a weight, and DreamSet::pick draws by those weights. dream_frame_at then derives the
 * overlay from elapsed time alone, so frames can be skipped or asked for again without harm.
 */
#include "character/motion/dream_scenes.h"

#include <algorithm>
#include <cstring>

namespace vormelind {
namespace {

constexpr uint32_t kMaxCount = 65535;
constexpr uint32_t kPuffMs = 400;
constexpr uint32_t kFadeStepMs = 350;
constexpr uint32_t kFadeMs = 1400;      // four fade steps
// One full fade plus one puff step, so the last puff is gone 400 ms before the end.
constexpr uint32_t kClosingSpareMs = 1800;
constexpr uint8_t kFullFade = 4;
constexpr int kTimeless = 0;
constexpr int kAdultTopic = 10;

// Adds in 32 bits and then caps, so a full counter stays at 65535 instead of wrapping to a small
// value.
void add_to(uint16_t& counter, uint32_t amount) {
  counter = static_cast<uint16_t>(std::min<uint32_t>(counter + amount, kMaxCount));
}

}  // namespace

// Adds to the existing counts, which lets DayStats::of merge two days. Topics 0 and 10 are not
// filled, because their weight does not depend on a count.
void DayStats::add(const JournalDay& row) {
  const uint16_t weather = row.weather_kinds;
  add_to(topic[1], row.count(JournalCounter::Songs));
  // A thunder day counts twice toward rain.
  add_to(topic[2], ((weather & (kWeatherRain | kWeatherThunder)) ? 1 : 0) +
                       ((weather & kWeatherThunder) ? 1 : 0));
  add_to(topic[3], (weather & kWeatherSnow) ? 1 : 0);
  add_to(topic[4], (weather & kWeatherSunny) ? 1 : 0);
  add_to(topic[5], uint32_t{row.count(JournalCounter::TestsPassed)} +
                       row.count(JournalCounter::ClaudeDone));
  add_to(topic[6], row.count(JournalCounter::TestsFailed));
  add_to(topic[7], row.count(JournalCounter::Pomodoros));
  add_to(topic[8], row.count(JournalCounter::Appointments));
  // Four taps count as one stroke, rounded down: 10 strokes and 7 taps add 11.
  add_to(topic[9], uint32_t{row.count(JournalCounter::Strokes)} +
                       row.count(JournalCounter::Taps) / 4u);
}

DayStats DayStats::of(const JournalDay& today, const JournalDay* yesterday) {
  DayStats stats;
  stats.add(today);
  if (yesterday != nullptr && today.first < 0) stats.add(*yesterday);
  return stats;
}

// A topic that did not happen removes its scenes. Otherwise a count of 1 doubles the base weight,
// 2 to 4 triples it and 5 or more gives four times: base 10 with count 3 weighs 30.
uint32_t dream_scene_weight(const DreamScene& scene, const DayStats& stats, bool adult) {
  if (scene.topic >= kDreamTopicCount || scene.frames.empty()) return 0;
  if (scene.topic == kTimeless) return scene.base_weight;
  if (scene.topic == kAdultTopic) return adult ? scene.base_weight : 0;
  const uint16_t v = stats.topic[scene.topic];
  if (v == 0) return 0;
  const uint32_t factor = v == 1 ? 2 : v <= 4 ? 3 : 4;
  return scene.base_weight * factor;
}

int DreamSet::find(const char* name) const {
  if (name == nullptr) return -1;
  for (int i = 0; i < std::ssize(scenes); ++i) {
    if (scenes[i].name != nullptr && std::strcmp(scenes[i].name, name) == 0) return i;
  }
  return -1;
}

// The last scene is left out only while another has weight, so a lone candidate may repeat.
// Returns -1 when nothing has weight.
int DreamSet::pick(const DayStats& stats, bool adult, int last, uint32_t random) const {
  uint32_t total = 0;
  uint32_t without_last = 0;
  for (int i = 0; i < std::ssize(scenes); ++i) {
    const uint32_t w = dream_scene_weight(scenes[i], stats, adult);
    total += w;
    if (i != last) without_last += w;
  }
  const bool skip_last = without_last != 0 && last >= 0 && last < std::ssize(scenes);
  const uint32_t sum = skip_last ? without_last : total;
  if (sum == 0) return -1;
  uint32_t r = random % sum;
  for (int i = 0; i < std::ssize(scenes); ++i) {
    // The walk must skip exactly what the sum left out, or r could run past the end.
    if (skip_last && i == last) continue;
    const uint32_t w = dream_scene_weight(scenes[i], stats, adult);
    if (w > r) return i;
    r -= w;
  }
  return -1;
}

// With 3 puffs and 10000 ms, puffs start at 0, 400 and 800, the cloud comes at 1200 and the scene
// is fully in at 2600. Closing starts at 7000, the fade ends at 8400, and the puffs go at 8800,
// 9200 and 9600.
OverlayState dream_frame_at(const DreamSet& set, int scene, uint32_t elapsed, uint32_t total) {
  OverlayState s;
  if (elapsed >= total) return s;
  const uint32_t n = set.puffs.size();
  const uint32_t rise = kPuffMs * n;
  if (scene >= 0 && scene < std::ssize(set.scenes)) {
    const DreamScene& sc = set.scenes[scene];
    if (sc.fps != 0 && !sc.frames.empty()) {
      // The product is 64-bit so that long times do not overflow. At 4 fps with 10 frames, 3100 ms
      // is step 12 and shows frame 2.
      s.counter = static_cast<uint16_t>((uint64_t{elapsed} * sc.fps / 1000) % sc.frames.size());
    }
  }
  // The opening always gets its full length; in a short dream the closing is cut off by total
  // instead.
  const uint32_t closing = total > rise + kClosingSpareMs
                               ? std::max(rise + kFadeMs, total - (rise + kClosingSpareMs))
                               : rise + kFadeMs;
  if (elapsed < closing) {
    s.puffs = static_cast<uint8_t>(std::min(elapsed / kPuffMs + 1, n));
    if (elapsed >= rise) {
      s.base = 1;
      s.fade = static_cast<uint8_t>(std::min<uint32_t>((elapsed - rise) / kFadeStepMs, kFullFade));
    }
    return s;
  }
  const uint32_t d = elapsed - closing;
  if (d < kFadeMs) {
    s.puffs = static_cast<uint8_t>(n);
    s.base = 1;
    // d is below 1400 here, so the fade runs 3, 2, 1, 0 and cannot go below zero.
    s.fade = static_cast<uint8_t>(3 - d / kFadeStepMs);
    return s;
  }
  const uint32_t gone = (d - kFadeMs) / kPuffMs;
  s.puffs = static_cast<uint8_t>(gone >= n ? 0 : n - gone);
  return s;
}

}  // namespace vormelind
