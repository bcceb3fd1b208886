/*
 * Runs output_plays over a table of stream lists, each with the answer it must give for one
 * default sink and one own process id.
 */
#include "desktop/pc_music/pulse_loopback.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavik {
namespace {

constexpr uint32_t kDefaultSink = 3;
constexpr char kOwn[] = "4242";

TEST(OutputPlays, OnlyAnotherProgramsStreamPlayingToTheSinkCounts) {
  struct Case {
    const char* what;
    std::vector<PlaybackStream> streams;
    bool plays;
  };
  // Each stream reads sink, paused, process id as text. An empty id does not match kOwn, so it
  // counts as another program's; one qualifying stream is enough, whatever stands beside it.
  const Case cases[] = {
      {"nothing", {}, false},
      {"a player", {{kDefaultSink, false, "17"}}, true},
      {"a paused player", {{kDefaultSink, true, "17"}}, false},
      {"a player on another sink", {{kDefaultSink + 1, false, "17"}}, false},
      {"the character's own sound", {{kDefaultSink, false, kOwn}}, false},
      {"a player of unknown process", {{kDefaultSink, false, ""}}, true},
      {"own sound, a paused player, another sink",
       {{kDefaultSink, false, kOwn}, {kDefaultSink, true, "17"}, {1, false, "18"}},
       false},
      {"own sound and a player", {{kDefaultSink, false, kOwn}, {kDefaultSink, false, "17"}}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(output_plays(c.streams, kDefaultSink, kOwn), c.plays) << c.what;
  }
}

}  // namespace
}  // namespace tavik
