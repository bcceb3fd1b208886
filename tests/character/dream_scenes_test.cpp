/*
 * Pins down the timing of the dream overlay and the choice of a scene with hand-worked numbers.
 * Small helpers build scenes and sets from static tables, and the tests pass in explicit times,
 * statistics and random numbers, so no result depends on a clock or a generator. Journal days turn
 * into topic counts, these into scene weights, and the weights decide which scene a random number
 * lands on. The timeline is tested apart from that chain, with the scene index given directly.
 */
#include "character/motion/dream_scenes.h"

#include <gtest/gtest.h>

#include "core/mood_words.h"

namespace vormelind {
namespace {

constexpr uint16_t kFour[] = {4, 5, 6, 7};
constexpr DreamPuff kPuffs[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};

// A frame count of 0 builds a scene without pictures, which must weigh nothing whatever its base
// weight.
DreamScene make_scene(const char* name, DreamTopic topic, uint8_t weight, uint8_t frames = 4) {
  return {.name = name, .topic = static_cast<uint8_t>(topic), .base_weight = weight, .fps = 2,
          .frames = {kFour, frames}};
}

DreamSet three_puffs(const DreamScene* scenes, uint8_t count) {
  return {.puffs = kPuffs, .scenes = {scenes, count}};
}

TEST(DreamFrameAt, TenSecondsWithThreePuffs) {
  const DreamScene scenes[] = {make_scene("music", DreamTopic::Music, 6)};
  const DreamSet set = three_puffs(scenes, 1);
  // T = 1200: puffs every 400 ms, cloud from 1200, fade steps of 350 ms; the
  // closing starts at max(2600, 10000 - 3000) = 7000.
  struct Case {
    uint32_t at;
    int puffs, base, fade, counter;
  };
  // The counter runs at 2 frames per second over 4 pictures from time 0, not from the cloud: 2250
  // ms is frame 4, which wraps to 0, and 6999 ms is frame 13, which gives 1.
  const Case cases[] = {
      {0, 1, 0, 0, 0},     {399, 1, 0, 0, 0},    {400, 2, 0, 0, 0},    {800, 3, 0, 0, 1},
      {1199, 3, 0, 0, 2},  {1200, 3, 1, 0, 2},   {1549, 3, 1, 0, 3},   {1550, 3, 1, 1, 3},
      {2250, 3, 1, 3, 0},  {2600, 3, 1, 4, 1},   {6999, 3, 1, 4, 1},   {7000, 3, 1, 3, 2},
      {7350, 3, 1, 2, 2},  {8050, 3, 1, 0, 0},   {8399, 3, 1, 0, 0},   {8400, 3, 0, 0, 0},
      {8800, 2, 0, 0, 1},  {9200, 1, 0, 0, 2},   {9600, 0, 0, 0, 3},   {9999, 0, 0, 0, 3},
      {10000, 0, 0, 0, 0}, {20000, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const OverlayState s = dream_frame_at(set, 0, c.at, 10000);
    EXPECT_EQ(s.puffs, c.puffs) << c.at;
    EXPECT_EQ(s.base, c.base) << c.at;
    EXPECT_EQ(s.fade, c.fade) << c.at;
    EXPECT_EQ(s.counter, c.counter) << c.at;
  }
}

TEST(DreamFrameAt, ShortDreamClosesAfterTheFadeIn) {
  const DreamScene scenes[] = {make_scene("rain", DreamTopic::Rain, 6)};
  const DreamSet set = three_puffs(scenes, 1);
  // total 3000 = T + 1800: the closing starts at T + 1400 = 2600.
  const OverlayState before = dream_frame_at(set, 0, 2599, 3000);
  EXPECT_EQ(before.fade, 3);
  // The opening alone would reach fade 4 here, since (2600 - 1200) / 350 = 4. The closing takes
  // over on that very millisecond with 3, so a dream this short skips step 4.
  const OverlayState closing = dream_frame_at(set, 0, 2600, 3000);
  EXPECT_EQ(closing.fade, 3);
  EXPECT_EQ(closing.base, 1);
  EXPECT_EQ(dream_frame_at(set, 0, 2949, 3000).fade, 3);
  EXPECT_EQ(dream_frame_at(set, 0, 2999, 3000).fade, 2);
  // No scene: no counter.
  EXPECT_EQ(dream_frame_at(set, -1, 1500, 3000).counter, 0);
}

TEST(DayStats, CountsTopicsOfTodayAndYesterday) {
  JournalDay today;
  today.counters[static_cast<int>(JournalCounter::Songs)] = 3;
  today.counters[static_cast<int>(JournalCounter::TestsPassed)] = 65535;
  today.counters[static_cast<int>(JournalCounter::ClaudeDone)] = 10;
  today.counters[static_cast<int>(JournalCounter::Strokes)] = 2;
  today.counters[static_cast<int>(JournalCounter::Taps)] = 7;
  today.weather_kinds = kWeatherThunder | kWeatherSunny;
  // A first of 30 stands for a visit today, -1 further down for none; this decides whether
  // yesterday is added.
  today.first = 30;
  JournalDay yesterday;
  yesterday.weather_kinds = kWeatherRain | kWeatherSnow;
  yesterday.counters[static_cast<int>(JournalCounter::Pomodoros)] = 4;

  DayStats s = DayStats::of(today, &yesterday);
  EXPECT_EQ(s.topic[1], 3);
  EXPECT_EQ(s.topic[2], 2);  // thunder counts twice toward rain
  EXPECT_EQ(s.topic[3], 0);
  EXPECT_EQ(s.topic[4], 1);
  EXPECT_EQ(s.topic[5], 65535);  // saturates
  EXPECT_EQ(s.topic[9], 2 + 7 / 4);
  EXPECT_EQ(s.topic[7], 0);  // yesterday left out: today has a visit

  // Now both days add up: 2 from today's thunder and 1 from yesterday's rain make 3.
  today.first = -1;
  s = DayStats::of(today, &yesterday);
  EXPECT_EQ(s.topic[2], 3);
  EXPECT_EQ(s.topic[3], 1);
  EXPECT_EQ(s.topic[7], 4);
  EXPECT_EQ(s.topic[0], 0);
  EXPECT_EQ(s.topic[10], 0);
}

TEST(DreamScenes, WeightsFindAndPick) {
  const DreamScene scenes[] = {make_scene("music", DreamTopic::Music, 6),
                               make_scene("flying", DreamTopic::Timeless, 4),
                               make_scene("coffee", DreamTopic::Adult, 3),
                               make_scene("empty", DreamTopic::Timeless, 9, 0)};
  DayStats stats;
  struct Case {
    uint16_t songs;
    uint32_t weight;
  };
  // Songs scale the base weight 6: none gives 0, one doubles it, 2 and 4 triple it, 5 makes it
  // fourfold.
  for (const Case& c : {Case{0, 0}, Case{1, 12}, Case{2, 18}, Case{4, 18}, Case{5, 24}}) {
    stats.topic[1] = c.songs;
    EXPECT_EQ(dream_scene_weight(scenes[0], stats, false), c.weight) << c.songs;
  }
  EXPECT_EQ(dream_scene_weight(scenes[1], stats, false), 4u);
  EXPECT_EQ(dream_scene_weight(scenes[2], stats, false), 0u);
  EXPECT_EQ(dream_scene_weight(scenes[2], stats, true), 3u);
  EXPECT_EQ(dream_scene_weight(scenes[3], stats, true), 0u);

  const DreamSet set = three_puffs(scenes, 4);
  EXPECT_EQ(set.find("flying"), 1);
  EXPECT_EQ(set.find("Flying"), -1);
  EXPECT_EQ(set.find(nullptr), -1);

  stats.topic[1] = 5;  // music 24, flying 4
  // The weights add up to 28: 0 to 23 fall to music, 24 to 27 to flying, and 28 wraps round to
  // music.
  EXPECT_EQ(set.pick(stats, false, -1, 23), 0);
  EXPECT_EQ(set.pick(stats, false, -1, 24), 1);
  EXPECT_EQ(set.pick(stats, false, -1, 28), 0);
  // The third argument is the scene shown last. Music is left out of the draw, so flying wins for
  // any number.
  for (uint32_t r = 0; r < 30; ++r) EXPECT_EQ(set.pick(stats, false, 0, r), 1) << r;
  stats.topic[1] = 0;  // only flying has weight: it is picked even right after itself
  EXPECT_EQ(set.pick(stats, false, 1, 7), 1);
  const DreamSet empty = three_puffs(scenes + 3, 1);
  EXPECT_EQ(empty.pick(stats, true, -1, 0), -1);
}

}  // namespace
}  // namespace vormelind
