#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "music/player_state.h"

namespace vormelind::testing {

// How a provider turns a command into what it sends: a media_player service
// or a helper action, with a target volume.
using CommandMapper = bool (*)(const PlayerState& player, MusicCommand command, int32_t value,
                               std::string& out, int32_t& volume_out, bool& nothing_out);

struct CommandCase {
  const char* name;
  MusicState state;
  uint16_t capabilities;
  int8_t volume;
  MusicCommand command;
  int32_t value;
  bool accepted;
  bool nothing;
  const char* sent;  // service or action; "" when nothing is sent
  int32_t volume_out;
};

inline void expect_mapping(CommandMapper mapper, std::span<const CommandCase> cases) {
  for (const CommandCase& c : cases) {
    PlayerState player;
    player.state = c.state;
    player.capabilities = c.capabilities;
    player.volume = c.volume;
    std::string sent;
    int32_t volume = 77;
    bool nothing = true;
    EXPECT_EQ(mapper(player, c.command, c.value, sent, volume, nothing), c.accepted) << c.name;
    if (!c.accepted) continue;
    EXPECT_EQ(nothing, c.nothing) << c.name;
    EXPECT_EQ(sent, c.sent) << c.name;
    EXPECT_EQ(volume, c.volume_out) << c.name;
  }
}

}  // namespace vormelind::testing
