/*
 * Checks a provider that polls Home Assistant for the state of configured media players and sends
 * service calls for commands. The tests drive it through the fixture: next() takes the due
 * request, answer() feeds a result back, and now is moved by hand. Players have their own poll
 * times but share one request slot, one command queue and one back-off, and much of the file pins
 * down how these affect each other. Later tests cover reconfiguring, cover requests and players
 * pushed in from outside.
 */
#include "music/ha_music_provider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_cases.h"
#include "core/json.h"
#include "music/cover_image.h"
#include "provider_fixture.h"

namespace vormelind {
namespace {

constexpr const char* kBase = "http://ha.local:8123";
constexpr const char* kKitchen = "media_player.kitchen";
constexpr const char* kLiving = "media_player.living";

std::string state_body(const std::string& entity, const std::string& state,
                       Json attributes = Json::object()) {
  Json doc = {{"entity_id", entity}, {"state", state}, {"attributes", std::move(attributes)}};
  return json_write(doc);
}

class HaProvider : public testing::ProviderFixture<HaMusicProvider> {
 protected:
  void SetUp() override {
    default_id = "ha:media_player.kitchen";
    configure({kKitchen, kLiving});
  }

  void configure(std::vector<std::string> players, const std::string& token = "tok",
                 bool control = true) {
    HaMusicConfig config;
    config.enabled = true;
    // The closing slash has to be removed by the provider; the URLs expected below have a single
    // one before api.
    config.base_url = std::string(kBase) + "/";
    config.token = token;
    config.players = std::move(players);
    config.control = control;
    provider.configure(config, now);
  }

  // Answers the due polls of both players with this state.
  void poll_both(const std::string& state, const Json& attributes) {
    for (int i = 0; i < 2; ++i) {
      std::optional<HaHttpRequest> request = next();
      ASSERT_TRUE(request.has_value());
      // The entity is read from the end of the requested URL, so the answer fits whichever player
      // is asked first. An answer that names another entity would be refused as invalid.
      const std::string entity = request->url.substr(request->url.rfind('/') + 1);
      answer(200, state_body(entity, state, attributes));
    }
  }

  const PlayerState& kitchen() { return provider.players()[0]; }
};

TEST_F(HaProvider, PollsEachPlayerInConfiguredOrder) {
  EXPECT_EQ(provider.link_state(), MusicProviderState::Connecting);
  std::optional<HaHttpRequest> request = next();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->method, "GET");
  EXPECT_EQ(request->url, "http://ha.local:8123/api/states/media_player.kitchen");
  EXPECT_EQ(request->token, "tok");
  EXPECT_EQ(request->max_bytes, 65536u);
  EXPECT_FALSE(next().has_value()) << "one request in flight";
  answer(200,
         state_body(kKitchen, "playing", {{"friendly_name", "Kitchen"}, {"media_title", "Song"}}));
  EXPECT_EQ(provider.link_state(), MusicProviderState::Ok);
  EXPECT_EQ(kitchen().title, "Song");
  EXPECT_EQ(kitchen().changed_at_ms, now);

  EXPECT_EQ(next_path(), "/api/states/media_player.living");
  answer(200, state_body(kLiving, "paused"));
  EXPECT_EQ(next_path(), "");

  // Playing every 4 s, paused every 10 s, anything else every 15 s.
  now += 3999;
  EXPECT_EQ(next_path(), "");
  now += 1;
  EXPECT_EQ(next_path(), "/api/states/media_player.kitchen");
  answer(200, state_body(kKitchen, "off"));
  // Living was answered as paused at 1000, so it is due at 11000. Kitchen was answered as off at
  // 5000 and is due at 20000, which shows that a player's wait runs from its own last answer.
  now = 1000 + 10000;
  EXPECT_EQ(next_path(), "/api/states/media_player.living");
  answer(200, state_body(kLiving, "idle"));
  now = 5000 + 15000;
  EXPECT_EQ(next_path(), "/api/states/media_player.kitchen");
}

TEST_F(HaProvider, ServiceCallBodies) {
  // In Home Assistant's feature bits 1 is pause, 4 is setting the volume, 16 is the previous track
  // and 32 the next one, so all the commands below are allowed.
  poll_both("playing", {{"supported_features", 1 | 4 | 16 | 32}, {"volume_level", 0.2}});
  struct Case {
    MusicCommand command;
    int32_t value;
    const char* path;
    const char* body;
  };
  // The level is the percentage divided by 100 with two fixed decimals, so 7 gives 0.07, and 130
  // is first clamped to 100. The 7 between the two full volumes matters: straight after 100, the
  // 130 would be nothing to do and no request would follow.
  const Case cases[] = {
      {MusicCommand::VolumeSet, 45, "/api/services/media_player/volume_set",
       R"({"entity_id":"media_player.kitchen","volume_level":0.45})"},
      {MusicCommand::VolumeSet, 100, "/api/services/media_player/volume_set",
       R"({"entity_id":"media_player.kitchen","volume_level":1.00})"},
      {MusicCommand::VolumeSet, 7, "/api/services/media_player/volume_set",
       R"({"entity_id":"media_player.kitchen","volume_level":0.07})"},
      {MusicCommand::VolumeSet, 130, "/api/services/media_player/volume_set",
       R"({"entity_id":"media_player.kitchen","volume_level":1.00})"},
      {MusicCommand::Next, -1, "/api/services/media_player/media_next_track",
       R"({"entity_id":"media_player.kitchen"})"},
      {MusicCommand::Previous, -1, "/api/services/media_player/media_previous_track",
       R"({"entity_id":"media_player.kitchen"})"},
      {MusicCommand::PlayPause, -1, "/api/services/media_player/media_play_pause",
       R"({"entity_id":"media_player.kitchen"})"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(command(c.command, c.value)) << music_command_name(c.command);
    EXPECT_FALSE(last_nothing);
    std::optional<HaHttpRequest> request = next();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->url, std::string(kBase) + c.path);
    EXPECT_EQ(request->body, c.body);
    EXPECT_EQ(request->token, "tok");
    answer(200);
  }
}

TEST_F(HaProvider, CommandMapping) {
  using enum MusicState;
  using enum MusicCommand;
  const uint16_t all = kCanPlayPause | kCanNext | kCanPrevious | kCanVolumeSet | kCanVolumeStep;
  // Playing and pausing go through the one toggle service, so a state that already fits must yield
  // nothing to do, or the toggle would reverse it. Volume steps are turned into an absolute
  // volume_set, 95 + 10 being clamped to 100. Without a known volume or the set bit they fall back
  // on the step services, which need no starting value. MusicCommand(9) matches no known command
  // and is refused.
  const testing::CommandCase cases[] = {
      {"play while playing", Playing, all, 50, Play, -1, true, true, "", -1},
      {"play while paused", Paused, all, 50, Play, -1, true, false, "media_play_pause", -1},
      {"pause while paused", Paused, all, 50, Pause, -1, true, true, "", -1},
      {"pause while idle", Idle, all, 50, Pause, -1, true, true, "", -1},
      {"play_pause without the bit", Playing, kCanNext, 50, PlayPause, -1, false, false, "", -1},
      {"next without the bit", Playing, kCanPlayPause, 50, Next, -1, false, false, "", -1},
      {"volume_up at 95", Playing, all, 95, VolumeUp, -1, true, false, "volume_set", 100},
      {"volume_up at 100", Playing, all, 100, VolumeUp, -1, true, true, "", -1},
      {"volume_down at 5", Playing, all, 5, VolumeDown, -1, true, false, "volume_set", 0},
      {"volume_up step only", Playing, kCanVolumeStep, 50, VolumeUp, -1, true, false, "volume_up",
       -1},
      {"volume_up unknown volume", Playing, all, -1, VolumeUp, -1, true, false, "volume_up", -1},
      {"volume_down unknown volume", Playing, all, -1, VolumeDown, -1, true, false, "volume_down",
       -1},
      {"volume_up without volume bits", Playing, kCanPlayPause, 50, VolumeUp, -1, false, false, "",
       -1},
      {"volume_set negative", Playing, all, 50, VolumeSet, -1, false, false, "", -1},
      {"volume_set step only", Playing, kCanVolumeStep, 50, VolumeSet, 40, false, false, "", -1},
      {"volume_set to current", Playing, all, 40, VolumeSet, 40, true, true, "", -1},
      {"unknown command", Playing, all, 40, MusicCommand(9), 40, false, false, "", -1},
  };
  testing::expect_mapping(ha_service_for_command, cases);
  EXPECT_TRUE(is_ha_music_service("volume_down"));
  EXPECT_FALSE(is_ha_music_service("turn_off"));
}

TEST_F(HaProvider, CommandsUpdateThePlayerAtOnce) {
  poll_both("paused",
            {{"media_position", 50}, {"supported_features", 1 | 4}, {"volume_level", 0.3}});
  // The player is paused, so these 30 s leave the position at 50. After the first command it runs,
  // and the next 30 s bring it to 80. Each toggle has to fix the position under the old state
  // before it changes the state.
  now += 30000;
  ASSERT_TRUE(command(MusicCommand::PlayPause));
  EXPECT_EQ(kitchen().state, MusicState::Playing);
  EXPECT_EQ(kitchen().position_s, 50);
  EXPECT_EQ(kitchen().position_at_ms, now);
  now += 30000;
  ASSERT_TRUE(command(MusicCommand::PlayPause));
  EXPECT_EQ(kitchen().state, MusicState::Paused);
  EXPECT_EQ(kitchen().position_s, 80);
  EXPECT_EQ(kitchen().position_at_ms, now);
  ASSERT_TRUE(command(MusicCommand::VolumeSet, 64));
  EXPECT_EQ(kitchen().volume, 64);
  ASSERT_TRUE(command(MusicCommand::VolumeUp));
  EXPECT_EQ(kitchen().volume, 74);
  EXPECT_TRUE(provider.has_pending());

  // Four are queued: the fifth is refused and changes nothing.
  EXPECT_FALSE(command(MusicCommand::VolumeSet, 10));
  EXPECT_EQ(kitchen().volume, 74);

  // Nothing to do is no command at all.
  EXPECT_TRUE(command(MusicCommand::Pause));
  EXPECT_TRUE(last_nothing);
}

TEST_F(HaProvider, RefusesCommandsItCannotTake) {
  poll_both("playing", {{"supported_features", 1}});
  EXPECT_FALSE(command(MusicCommand::PlayPause, -1, "discord:media_player.kitchen"));
  EXPECT_FALSE(command(MusicCommand::PlayPause, -1, "ha:media_player.garden"));
  // The id is matched against the configured players as a whole, so one with quotes and extra text
  // finds none and never reaches a request body.
  EXPECT_FALSE(command(MusicCommand::PlayPause, -1, "ha:media_player.kitchen\",\"x\":\"y"));
  // Feature value 1 covers pausing but not the next track.
  EXPECT_FALSE(command(MusicCommand::Next));
  configure({kKitchen, kLiving}, "tok", false);
  EXPECT_FALSE(command(MusicCommand::PlayPause));
  EXPECT_FALSE(provider.has_pending());
}

TEST_F(HaProvider, AnswersAfterCommands) {
  poll_both("playing", {{"supported_features", 1}});
  ASSERT_TRUE(command(MusicCommand::PlayPause));
  ASSERT_EQ(next_path(), "/api/services/media_player/media_play_pause");
  // 201 counts as success like 200. The poll that follows waits 700 ms, and it goes to the player
  // that was commanded.
  answer(201);
  EXPECT_EQ(next_path(), "");
  now += 699;
  EXPECT_EQ(next_path(), "");
  now += 1;
  EXPECT_EQ(next_path(), "/api/states/media_player.kitchen");
  answer(200, state_body(kKitchen, "paused", {{"supported_features", 1}}));

  // On a service call 400 and 404 concern that command alone: the link stays Ok without an error,
  // and the player is polled at once to replace the state assumed when the command was queued.
  for (int status : {400, 404}) {
    ASSERT_TRUE(command(MusicCommand::PlayPause));
    ASSERT_EQ(next_path(), "/api/services/media_player/media_play_pause");
    answer(status);
    EXPECT_EQ(provider.link_state(), MusicProviderState::Ok) << status;
    EXPECT_EQ(provider.last_error(), "") << status;
    EXPECT_EQ(next_path(), "/api/states/media_player.kitchen") << status;
    answer(200, state_body(kKitchen, "paused", {{"supported_features", 1}}));
  }
}

TEST_F(HaProvider, RefusedStateAnswers) {
  // The four bodies are a foreign entity, a state that is no string, the state of the other
  // configured player, and text that is no JSON. Each comes with status 200, so the refusal rests
  // on the content.
  for (const std::string& body : {state_body("light.kitchen", "on"),
                                  std::string(R"({"entity_id":"media_player.kitchen","state":5})"),
                                  state_body(kLiving, "playing"), std::string("<html>")}) {
    ASSERT_EQ(next_path(), "/api/states/media_player.kitchen");
    answer(200, body);
    EXPECT_EQ(provider.link_state(), MusicProviderState::Error) << body;
    EXPECT_EQ(provider.last_error(), "invalid_answer");
    // No back-off: the other player is polled at once, this one in 15 s.
    ASSERT_EQ(next_path(), "/api/states/media_player.living");
    answer(200, state_body(kLiving, "off"));
    // The error belongs to the last answer, so a good one from the other player clears it.
    EXPECT_EQ(provider.last_error(), "");
    now += 15000;
  }
}

TEST_F(HaProvider, UnknownEntityIsAnOffPlayer) {
  ASSERT_EQ(next_path(), "/api/states/media_player.kitchen");
  answer(200,
         state_body(kKitchen, "playing", {{"media_title", "Song"}, {"friendly_name", "Kitchen"}}));
  // Kitchen falls due at this moment, but living has been due since the start and goes first.
  now += 4000;
  ASSERT_EQ(next_path(), "/api/states/media_player.living");
  answer(200, state_body(kLiving, "off"));
  ASSERT_EQ(next_path(), "/api/states/media_player.kitchen");
  // For a state request 404 means that the entity does not exist. The link is still Ok; the player
  // goes Off, loses its title, and its name falls back to the entity id.
  answer(404, R"({"message":"Entity not found."})");
  EXPECT_EQ(provider.link_state(), MusicProviderState::Ok);
  EXPECT_EQ(kitchen().state, MusicState::Off);
  EXPECT_EQ(kitchen().name, kKitchen);
  EXPECT_EQ(kitchen().title, "");
  now += 14999;
  EXPECT_NE(next_path(), "/api/states/media_player.kitchen");
}

TEST_F(HaProvider, FailuresBackOff) {
  configure({kKitchen});
  struct Step {
    HaHttpResult result;
    MusicProviderState state;
    const char* error;
    uint32_t wait_ms;
  };
  // The waits grow over consecutive failures as 5, 10, 30 and 60 s and then stay at 60, as the 503
  // in fifth place shows. A refused token has its own fixed wait of 300 s, whatever the count.
  // With one player configured, no other poll can fill the gaps.
  const Step steps[] = {
      {{0, "", "timeout"}, MusicProviderState::Unreachable, "unreachable:timeout", 5000},
      {{0, "", "timeout"}, MusicProviderState::Unreachable, "unreachable:timeout", 10000},
      {{0, "", "timeout"}, MusicProviderState::Unreachable, "unreachable:timeout", 30000},
      {{0, "", "timeout"}, MusicProviderState::Unreachable, "unreachable:timeout", 60000},
      {{503, "", ""}, MusicProviderState::Error, "http_503", 60000},
      {{401, "", ""}, MusicProviderState::Unauthorized, "unauthorized", 300000},
      {{403, "", ""}, MusicProviderState::Unauthorized, "unauthorized", 300000},
  };
  for (const Step& step : steps) {
    ASSERT_EQ(next_path(), "/api/states/media_player.kitchen") << step.error;
    provider.on_response(step.result, now, 0);
    EXPECT_EQ(provider.link_state(), step.state) << step.error;
    EXPECT_EQ(provider.last_error(), step.error);
    now += step.wait_ms - 1;
    EXPECT_EQ(next_path(), "") << step.error;
    now += 1;
  }
  ASSERT_EQ(next_path(), "/api/states/media_player.kitchen");
  answer(200, state_body(kKitchen, "idle"));
  EXPECT_EQ(provider.link_state(), MusicProviderState::Ok);
  EXPECT_EQ(provider.last_error(), "");
  now += 15000;
  ASSERT_EQ(next_path(), "/api/states/media_player.kitchen");
  answer(0, "", "timeout");
  now += 5000;
  EXPECT_EQ(next_path(), "/api/states/media_player.kitchen") << "success starts the count again";
}

// A back-off that has ended stays ended when the clock has run on 2^31 ms,
// whether the provider looked at it meanwhile (only unreadable answers, so
// no good one ended it) or not at all.
TEST_F(HaProvider, AnEndedBackOffStaysEndedHalfAClockTurnLater) {
  for (const bool polled_meanwhile : {true, false}) {
    SCOPED_TRACE(polled_meanwhile ? "polled meanwhile" : "not polled meanwhile");
    // The second round uses another token, so the provider starts afresh and nothing carries over
    // from the first.
    configure({kKitchen}, polled_meanwhile ? "tok" : "other");
    ASSERT_EQ(next_path(), "/api/states/media_player.kitchen");
    answer(0, "", "timeout");  // a 5-s back-off
    const uint32_t past_ms = now + 5000 + (uint32_t{1} << 31) + 60000;
    // The span is 2^31 + 65000 = 2147548648 ms, which makes 3579 whole steps of 10 minutes. The
    // assignment after the loop covers the remainder. In the second round the condition stops the
    // loop before its first step.
    for (uint32_t steps = (past_ms - now) / 600000; polled_meanwhile && steps > 0; --steps) {
      now += 600000;  // a poll every 10 minutes
      if (next_path().empty()) continue;
      answer(200, "not a state");
      ASSERT_EQ(provider.last_error(), "invalid_answer");
    }
    now = past_ms;
    EXPECT_EQ(next_path(), "/api/states/media_player.kitchen");
    answer(200, state_body(kKitchen, "idle"));
  }
}

TEST_F(HaProvider, BackOffHoldsPollsButNotCommands) {
  configure({kKitchen});
  ASSERT_EQ(next_path(), "/api/states/media_player.kitchen");
  answer(200, state_body(kKitchen, "playing", {{"supported_features", 1}}));
  now += 4000;
  ASSERT_EQ(next_path(), "/api/states/media_player.kitchen");
  answer(0, "", "connect");
  EXPECT_EQ(provider.last_error(), "unreachable:connect");
  ASSERT_EQ(next_path(), "");
  ASSERT_TRUE(command(MusicCommand::PlayPause));
  EXPECT_EQ(next_path(), "/api/services/media_player/media_play_pause");
  // A command that gets through proves the link works, so it also ends the back-off: the poll
  // comes after 700 ms and not after the rest of the 5 s.
  answer(200);
  EXPECT_EQ(provider.link_state(), MusicProviderState::Ok);

  answer(0, "", "too_large");  // nothing in flight: ignored
  EXPECT_EQ(provider.last_error(), "");
  now += 700;
  ASSERT_EQ(next_path(), "/api/states/media_player.kitchen");
  answer(0, "", "too_large");
  EXPECT_EQ(provider.last_error(), "unreachable:too_large");
}

// A state too large to take is said but neither counted nor paused: each
// large player waits its 15 s, and the playing one keeps its 4 s pace.
TEST_F(HaProvider, LargePlayersDoNotHoldBackAPlayingOne) {
  // Each pass of the loop takes at most one request and moves the clock by this much, so an answer
  // costs 100 ms and other players queue behind it.
  constexpr uint32_t kAnswerMs = 100;
  const std::string playing = "media_player.playing";
  for (int large : {1, 3}) {
    SCOPED_TRACE(std::to_string(large) + " large");
    std::vector<std::string> players;
    for (int i = 0; i < large; ++i) players.push_back("media_player.big" + std::to_string(i));
    players.push_back(playing);
    configure(players, "tok" + std::to_string(large));  // a new token: all start afresh
    const uint32_t start = now;
    std::vector<uint32_t> playing_asked;
    std::vector<std::vector<uint32_t>> large_asked(large);
    for (; now <= start + 300000; now += kAnswerMs) {
      const std::string path = next_path();
      if (path.empty()) continue;
      const std::string entity = path.substr(std::string("/api/states/").size());
      if (entity == playing) {
        playing_asked.push_back(now);
        answer(200, state_body(playing, "playing", {{"media_title", std::to_string(now)}}));
        EXPECT_EQ(provider.link_state(), MusicProviderState::Ok);
        EXPECT_EQ(provider.last_error(), "");
      } else {
        large_asked.at(std::stoi(entity.substr(std::string("media_player.big").size())))
            .push_back(now);
        answer(0, "", "too_large");
        EXPECT_EQ(provider.link_state(), MusicProviderState::Unreachable);
        EXPECT_EQ(provider.last_error(), "unreachable:too_large");
      }
    }
    // At 4 s each, 300 s would hold about 75 polls. Even at the widest gap allowed below, 4400 ms
    // with three large players, about 68 fit.
    ASSERT_GE(playing_asked.size(), 60u);
    EXPECT_LE(playing_asked.front(), start + large * kAnswerMs);  // asked in the first round
    for (size_t i = 1; i < playing_asked.size(); ++i) {
      // The slack is one answer time for each of the other players and one for the step of the
      // clock: with three large ones 4000 + 4 * 100 = 4400 ms.
      EXPECT_LE(playing_asked[i] - playing_asked[i - 1], 4000 + (large + 1) * kAnswerMs)
          << "asked at " << playing_asked[i];
    }
    for (const std::vector<uint32_t>& asked : large_asked) {
      ASSERT_GE(asked.size(), 19u);
      for (size_t i = 1; i < asked.size(); ++i) {
        // The lower bound shows that a large player is not asked again early; the upper one shows
        // that repeated too_large answers do not stretch the wait to the growing back-off steps.
        EXPECT_GE(asked[i] - asked[i - 1], 15000u);
        EXPECT_LE(asked[i] - asked[i - 1], 15000 + (large + 1) * kAnswerMs);
      }
    }
  }
}

TEST_F(HaProvider, ReconfiguringKeepsOrRebuildsPlayers) {
  poll_both("playing", {{"media_title", "Song"}, {"supported_features", 1}});
  now += 4000;
  ASSERT_EQ(next_path(), "/api/states/media_player.kitchen");
  // The timeout holds back the whole provider: living is due at this moment too, yet nothing comes
  // out.
  answer(0, "", "timeout");
  ASSERT_EQ(next_path(), "");

  // Same address and token: players and schedule stay, the back-off ends.
  now += 1000;
  configure({kKitchen, kLiving});
  EXPECT_EQ(kitchen().title, "Song");
  EXPECT_EQ(next_path(), "/api/states/media_player.kitchen");
  answer(200, state_body(kKitchen, "playing", {{"media_title", "Song"}}));
  EXPECT_EQ(next_path(), "/api/states/media_player.living");
  answer(200, state_body(kLiving, "playing"));
  EXPECT_EQ(next_path(), "");

  // A new token: blank players, polled at once.
  ASSERT_TRUE(command(MusicCommand::PlayPause, -1, "ha:media_player.living"));
  configure({kKitchen, kLiving}, "new-token");
  EXPECT_FALSE(provider.has_pending());
  EXPECT_EQ(kitchen().title, "");
  EXPECT_EQ(kitchen().state, MusicState::Off);
  EXPECT_EQ(provider.link_state(), MusicProviderState::Connecting);
  std::optional<HaHttpRequest> request = next();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->token, "new-token");
}

TEST_F(HaProvider, PlayerListRules) {
  // Three of the twelve names are dropped: another entity domain, a repeated name and one with a
  // quote. Nine are left and the first eight are kept in their order, so media_player.i is out.
  // Before its first poll a player bears its entity id as name and has the unknown volume -1.
  configure({"media_player.a", "light.kitchen", "media_player.a", "media_player.b\"x",
             "media_player.b", "media_player.c", "media_player.d", "media_player.e",
             "media_player.f", "media_player.g", "media_player.h", "media_player.i"});
  std::vector<std::string> ids;
  for (const PlayerState& p : provider.players()) ids.push_back(p.id);
  EXPECT_EQ(ids,
            (std::vector<std::string>{"ha:media_player.a", "ha:media_player.b", "ha:media_player.c",
                                      "ha:media_player.d", "ha:media_player.e", "ha:media_player.f",
                                      "ha:media_player.g", "ha:media_player.h"}));
  EXPECT_EQ(provider.index_of("media_player.h"), 7);
  EXPECT_EQ(provider.index_of("media_player.i"), -1);
  EXPECT_EQ(provider.players()[0].name, "media_player.a");
  EXPECT_EQ(provider.players()[0].volume, -1);
}

TEST_F(HaProvider, LinkStates) {
  EXPECT_EQ(provider.link_state(), MusicProviderState::Connecting);
  // Having no players to poll counts as Off although the provider is enabled. A missing token or
  // an address that is not http makes it NotConfigured, and in none of these states is a request
  // built.
  configure({});
  EXPECT_EQ(provider.link_state(), MusicProviderState::Off);
  configure({kKitchen}, "");
  EXPECT_EQ(provider.link_state(), MusicProviderState::NotConfigured);
  EXPECT_FALSE(next().has_value());

  HaMusicConfig bad_url;
  bad_url.enabled = true;
  bad_url.base_url = "ftp://ha.local";
  bad_url.token = "tok";
  bad_url.players = {kKitchen};
  provider.configure(bad_url, now);
  EXPECT_EQ(provider.link_state(), MusicProviderState::NotConfigured);
  EXPECT_FALSE(next().has_value());

  HaMusicConfig off = bad_url;
  off.enabled = false;
  // The address is valid again, so Off here is due to the enabled flag alone.
  off.base_url = kBase;
  provider.configure(off, now);
  EXPECT_EQ(provider.link_state(), MusicProviderState::Off);
  EXPECT_FALSE(next().has_value());
  EXPECT_EQ(HaMusicProvider().link_state(), MusicProviderState::Off);
}

TEST_F(HaProvider, CoverRequests) {
  PlayerState player;
  player.cover_url = "/api/media_player_proxy/media_player.kitchen?token=x&cache=2";
  HaHttpRequest request = preset_music_request();
  ASSERT_TRUE(provider.build_cover_request(player, request));
  EXPECT_EQ(request.method, "GET");
  // The cover path is relative and is joined to the configured address. The request goes to Home
  // Assistant itself and so carries the token.
  EXPECT_EQ(request.url, std::string(kBase) + player.cover_url);
  EXPECT_EQ(request.token, "tok");
  EXPECT_EQ(request.max_bytes, 1572864u);
  EXPECT_EQ(request.on_ok, &on_cover_fetched);

  // Because the token goes along, a path is taken only below the media player proxy: an empty one,
  // an absolute address, one with a space and one in another folder give no request.
  for (const char* bad :
       {"", "https://evil.example/x.jpg", "/api/media_player_proxy/a b", "/local/cover.jpg"}) {
    player.cover_url = bad;
    EXPECT_FALSE(provider.build_cover_request(player, request)) << bad;
  }
}

TEST_F(HaProvider, InjectedPlayersAreServedWithoutRequests) {
  PlayerState pushed;
  pushed.id = "ha:media_player.phone";
  pushed.state = MusicState::Playing;
  pushed.title = "Pushed";
  pushed.position_s = 12;
  provider.inject(pushed, now);
  PlayerState foreign = pushed;
  // The id lacks the ha: prefix, so inject ignores this player. Three remain: the two configured
  // ones and the phone.
  foreign.id = "discord:1";
  provider.inject(foreign, now);

  ASSERT_EQ(provider.players().size(), 3u);
  const PlayerState& phone = provider.players()[2];
  EXPECT_EQ(phone.title, "Pushed");
  // inject stamps the position with the time it is given, and it also sets the capabilities, which
  // the pushed player did not name.
  EXPECT_EQ(phone.position_at_ms, now);
  EXPECT_EQ(phone.capabilities, 15);
  EXPECT_EQ(provider.link_state(), MusicProviderState::Ok);
  // Kitchen and living have not been polled yet and would be due, but one pushed player stops all
  // polling. The link counts as Ok without any answer.
  EXPECT_FALSE(next().has_value());

  // Commands change the player but queue nothing.
  bool nothing = false;
  EXPECT_TRUE(provider.control("ha:media_player.phone", MusicCommand::Pause, -1, now, nothing));
  EXPECT_EQ(provider.players()[2].state, MusicState::Paused);
  EXPECT_FALSE(provider.has_pending());

  // The same settings keep the pushed player after the configured ones.
  configure({kLiving});
  // One player is configured now, yet the list keeps three entries, with living moved to the front
  // and the phone last.
  ASSERT_EQ(provider.players().size(), 3u);
  EXPECT_EQ(provider.players()[0].id, "ha:media_player.living");
  EXPECT_EQ(provider.players()[2].id, "ha:media_player.phone");
  // A new address ends it.
  HaMusicConfig config;
  config.enabled = true;
  config.base_url = "http://other.local:8123";
  config.token = "tok";
  config.players = {kKitchen};
  provider.configure(config, now);
  ASSERT_EQ(provider.players().size(), 1u);
  // With the pushed player gone, polling starts again.
  EXPECT_TRUE(next().has_value());
}

TEST(ProviderErrorText, Words) {
  // An HTTP status decides the word first; status 0 means that no answer came. Then a known
  // transport word is added after "unreachable:", while an unlisted one such as image_checked, or
  // an empty one, is left out, so unexpected text does not reach the error shown.
  const std::pair<HaHttpResult, const char*> cases[] = {
      {{401, "", ""}, "unauthorized"},
      {{403, "", ""}, "unauthorized"},
      {{404, "", ""}, "not_found"},
      {{500, "", ""}, "http_500"},
      {{0, "", "connect"}, "unreachable:connect"},
      {{0, "", "dns"}, "unreachable:dns"},
      {{0, "", "tls"}, "unreachable:tls"},
      {{0, "", "init"}, "unreachable:init"},
      {{0, "", "curl_missing"}, "unreachable:curl_missing"},
      {{0, "", "image_checked"}, "unreachable"},
      {{0, "", ""}, "unreachable"},
  };
  for (const auto& [result, word] : cases) {
    EXPECT_EQ(provider_error_text(result), word) << result.error;
  }
}

}  // namespace
}  // namespace vormelind
