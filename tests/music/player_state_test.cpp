/*
 * Checks how a player record extrapolates its position, when merging a newer record moves its
 * change stamp, and which player in a list counts as active. Position and choice run through
 * tables of cases, the merge through edited copies of one base record. Times are unsigned 32-bit
 * milliseconds set by the test, so wrap-around needs no real clock.
 */
#include "music/player_state.h"

#include <gtest/gtest.h>

namespace vormelind {
namespace {

PlayerState player(const std::string& id, MusicState state, uint32_t changed_at_ms = 0) {
  PlayerState p;
  p.id = id;
  p.state = state;
  p.changed_at_ms = changed_at_ms;
  return p;
}

TEST(PlayerState, BlankRecordReportsNothing) {
  PlayerState p;
  EXPECT_EQ(p.state, MusicState::Off);
  EXPECT_EQ(p.duration_s, -1);
  EXPECT_EQ(p.position_s, -1);
  EXPECT_EQ(p.volume, -1);
  EXPECT_EQ(p.capabilities, 0);
  EXPECT_EQ(p.changed_at_ms, 0u);
}

TEST(PlayerState, PositionNow) {
  using enum MusicState;
  struct Case {
    MusicState state;
    int32_t position_s;
    int32_t duration_s;
    uint32_t at_ms;
    uint32_t now_ms;
    int32_t expected;
  };
  // Elapsed time is cut to whole seconds: 3500 - 1000 = 2500 ms gives 2, so 10 becomes 12. A
  // duration of 11 caps that, while 0 or -1 sets no limit. In the wrapped case 4096 + 3000 = 7096
  // ms have passed, hence 17.
  const Case cases[] = {
      {Playing, 10, -1, 1000, 3500, 12},
      {Paused, 10, -1, 1000, 3500, 10},
      {Playing, 10, 11, 1000, 3500, 11},
      {Playing, 10, 0, 1000, 100000, 109},
      {Playing, -1, 200, 1000, 3500, -1},
      {Paused, -1, 200, 1000, 3500, -1},
      {Idle, 10, 200, 1000, 90000, 10},
      // The stamp was taken just before the clock wrapped.
      {Playing, 10, -1, 0xFFFFF000u, 0x00000BB8u, 17},
  };
  for (const Case& c : cases) {
    PlayerState p = player("ha:media_player.a", c.state);
    p.position_s = c.position_s;
    p.duration_s = c.duration_s;
    p.position_at_ms = c.at_ms;
    EXPECT_EQ(p.position_now(c.now_ms), c.expected) << c.position_s << " at " << c.now_ms;
  }
}

TEST(PlayerState, AssignStampsOnlyVisibleChanges) {
  PlayerState base = player("ha:media_player.a", MusicState::Playing, 100);
  base.title = "Song";
  base.artist = "Band";

  PlayerState fresh = base;
  // Differs from the target's stamp, so the 100 expected below shows that assign does not copy it.
  fresh.changed_at_ms = 0;
  fresh.position_s = 42;
  fresh.volume = 30;
  PlayerState kept = base;
  kept.assign(fresh, 5000);
  EXPECT_EQ(kept.changed_at_ms, 100u);
  EXPECT_EQ(kept.position_s, 42);
  EXPECT_EQ(kept.volume, 30);

  // Both copies start from base, so the one changed field alone decides between the old stamp 100
  // and the new 5000.
  auto stamp_after = [&](auto change) {
    PlayerState next = base;
    change(next);
    PlayerState target = base;
    target.assign(next, 5000);
    return target.changed_at_ms;
  };
  EXPECT_EQ(stamp_after([](PlayerState& p) { p.state = MusicState::Paused; }), 5000u);
  EXPECT_EQ(stamp_after([](PlayerState& p) { p.title = "Other"; }), 5000u);
  EXPECT_EQ(stamp_after([](PlayerState& p) { p.artist = "Other"; }), 5000u);
  EXPECT_EQ(stamp_after([](PlayerState& p) { p.id = "ha:media_player.b"; }), 5000u);
  EXPECT_EQ(stamp_after([](PlayerState& p) { p.album = "Other"; }), 100u);

  PlayerState never = base;
  // A stamp of 0 counts as not yet set: assign stamps the record although no visible field
  // differs.
  never.changed_at_ms = 0;
  never.assign(base, 5000);
  EXPECT_EQ(never.changed_at_ms, 5000u);
}

TEST(PlayerState, PickActivePlayer) {
  using enum MusicState;
  struct Case {
    const char* name;
    std::vector<PlayerState> players;
    std::string current;
    int32_t expected;
  };
  // Expected is an index into the list, or -1 without a candidate. Playing ranks before paused;
  // among playing ones current wins, then the later stamp. Across the wrap, 5 is 261 ms after
  // 0xFFFFFF00.
  const Case cases[] = {
      {"empty list", {}, "", -1},
      {"idle and off only", {player("a", Idle, 9), player("b", Off, 9)}, "", -1},
      {"later stamp wins", {player("a", Playing, 100), player("b", Playing, 200)}, "", 1},
      {"equal stamps: first", {player("a", Playing, 100), player("b", Playing, 100)}, "", 0},
      {"current keeps its place", {player("a", Playing, 100), player("b", Playing, 200)}, "a", 0},
      {"current candidate wins", {player("a", Playing, 300), player("b", Playing, 200)}, "b", 1},
      {"playing beats current paused", {player("a", Paused, 300), player("b", Playing, 1)}, "a", 1},
      {"paused after playing skipped", {player("a", Playing, 1), player("b", Paused, 300)}, "b", 0},
      {"paused only", {player("a", Idle, 1), player("b", Paused, 3)}, "", 1},
      {"stamps over the wrap", {player("a", Playing, 0xFFFFFF00u), player("b", Playing, 5)}, "", 1},
  };
  for (const Case& c : cases) {
    std::vector<const PlayerState*> list;
    for (const PlayerState& p : c.players) list.push_back(&p);
    EXPECT_EQ(pick_active_player(list, c.current), c.expected) << c.name;
  }
  PlayerState playing = player("a", Playing, 1);
  // A null entry is skipped but still counts in the index.
  EXPECT_EQ(pick_active_player({nullptr, &playing}, ""), 1);
}

}  // namespace
}  // namespace vormelind
