/*
 * Checks how a Discord player document becomes a list of PlayerState, how thumbnails and commands
 * are translated, and how the provider behaves over time. The parsing, thumbnail and mapping tests
 * call free functions directly. The DiscordProvider tests run a hand-driven loop: next() or
 * next_path() takes the request that is due, answer() hands back a result, and the test moves the
 * shared clock now before asking again. A request has to be answered before another comes out, so
 * the order of these calls matters.
 */
#include "music/discord_music_provider.h"

#include <gtest/gtest.h>

#include "command_cases.h"
#include "core/json.h"
#include "music/cover_image.h"
#include "provider_fixture.h"

namespace vormelind {
namespace {

constexpr const char* kBase = "http://127.0.0.1:7710";
constexpr uint32_t kStart = 1000;

// Json::array() makes an empty vector come out as [] and not as null. Entries are copied in
// unchecked, which lets a test put a bare string among the players.
std::string players_body(const std::vector<Json>& players) {
  Json doc = {{"version", 1}, {"players", Json::array()}};
  for (const Json& player : players) doc["players"].push_back(player);
  return json_write(doc);
}

Json player_entry(const std::string& id, const std::string& state, Json more = Json::object()) {
  Json entry = {{"id", id}, {"state", state}, {"can", {"pause", "resume", "skip", "volume"}}};
  entry.update(more);
  return entry;
}

TEST(DiscordPlayers, ReadsTheDocument) {
  // Several values are out of bounds on purpose of the checks below: position 250 is cut to the
  // duration of 200, volume 130 to 100, and the number 5 in can is passed over while pause and
  // skip still set their bits. The unknown key extra is ignored.
  const Json entry = {{"id", "42"},
                      {"guild", "Home"},
                      {"channel", "Lounge"},
                      {"state", "playing"},
                      {"title", "Song"},
                      {"artist", "Band"},
                      {"genre", "rock"},
                      {"duration_s", 200},
                      {"position_s", 250},
                      {"volume", 130},
                      {"can", {"pause", "skip", 5}},
                      {"extra", {{"ignored", true}}}};
  std::vector<PlayerState> players;
  ASSERT_TRUE(parse_players(players_body({entry}), 777, players));
  ASSERT_EQ(players.size(), 1u);
  const PlayerState& p = players[0];
  EXPECT_EQ(p.id, "discord:42");
  EXPECT_EQ(p.name, "Home \xC2\xB7 Lounge");
  EXPECT_EQ(p.state, MusicState::Playing);
  EXPECT_EQ(p.title, "Song");
  EXPECT_EQ(p.artist, "Band");
  EXPECT_EQ(p.genre, "rock");
  EXPECT_EQ(p.duration_s, 200);
  EXPECT_EQ(p.position_s, 200);
  EXPECT_EQ(p.position_at_ms, 777u);
  EXPECT_EQ(p.volume, 100);
  EXPECT_EQ(p.capabilities, kCanPlayPause | kCanNext);
  EXPECT_EQ(p.changed_at_ms, 777u);
  EXPECT_EQ(p.genre_source, GenreSource::None);
}

// Of the 15 entries the first six are refused: an id with a space, one with a quote, an empty one,
// one of 33 characters, a value that is no object, and an object without an id. Refused entries
// use up no place, so eight of the nine good ones stay and the last, 9, falls off.
TEST(DiscordPlayers, EntriesAndFields) {
  std::string long_title(40, 'x');
  long_title += std::string(60, 'y');
  const std::vector<Json> entries = {
      player_entry("a b", "playing"),
      player_entry("4\"2", "playing"),
      player_entry("", "playing"),
      player_entry(std::string(33, 'a'), "playing"),
      "not an object",
      Json{{"state", "playing"}},
      player_entry("idle-1", "stopped", {{"title", "Kept out"}, {"volume", 55.5}, {"guild", 7}}),
      player_entry("p_2", "paused",
                   {{"volume", -5}, {"duration_s", 0}, {"position_s", -3}, {"title", long_title}}),
      player_entry(std::string(32, 'Z'), "playing", {{"channel", ""}, {"guild", "G"}}),
      player_entry("4", "idle"),
      player_entry("5", "idle"),
      player_entry("6", "idle"),
      player_entry("7", "idle"),
      player_entry("8", "idle"),
      player_entry("9", "idle"),
  };
  std::vector<PlayerState> players;
  ASSERT_TRUE(parse_players(players_body(entries), 5, players));
  std::vector<std::string> ids;
  for (const PlayerState& p : players) ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"discord:idle-1", "discord:p_2",
                                           "discord:" + std::string(32, 'Z'), "discord:4",
                                           "discord:5", "discord:6", "discord:7", "discord:8"}));
  const PlayerState& idle = players[0];
  EXPECT_EQ(idle.state, MusicState::Idle);
  EXPECT_EQ(idle.title, "");
  // 55.5 is no integer, so the volume is unknown (-1) and not rounded. The whole number -5 of the
  // next player is clamped to 0 instead.
  EXPECT_EQ(idle.volume, -1);
  // The guild is a number and there is no channel, so neither can form a name and a fixed word
  // takes their place.
  EXPECT_EQ(idle.name, "Discord");
  EXPECT_EQ(idle.capabilities, kCanPlayPause | kCanNext | kCanVolumeSet);
  const PlayerState& paused = players[1];
  EXPECT_EQ(paused.state, MusicState::Paused);
  EXPECT_EQ(paused.volume, 0);
  EXPECT_EQ(paused.duration_s, -1);
  EXPECT_EQ(paused.position_s, -1);
  EXPECT_EQ(paused.title.size(), 96u);
  EXPECT_EQ(players[2].name, "G");
}

// The version has to be the integer 1: 2, the string "1", the fraction 1.0 and a missing version
// all fail, as do a players value that is no array, a top-level array, empty text and cut-off
// JSON. A refusal leaves the caller's list as it was, shown by the one marked player.
TEST(DiscordPlayers, RefusedDocuments) {
  const char* bodies[] = {
      R"({"version":2,"players":[]})",
      R"({"version":"1","players":[]})",
      R"({"version":1.0,"players":[]})",
      R"({"version":1,"players":{}})",
      R"({"players":[]})",
      R"([])",
      "",
      "{",
  };
  for (const char* body : bodies) {
    std::vector<PlayerState> players(1);
    players[0].title = "kept";
    EXPECT_FALSE(parse_players(body, 0, players)) << body;
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].title, "kept");
  }
  // An accepted document replaces the list, so a valid empty one clears these two players. That
  // sets "no players" apart from "could not be read".
  std::vector<PlayerState> players(2);
  EXPECT_TRUE(parse_players(R"({"version":1,"players":[]})", 0, players));
  EXPECT_TRUE(players.empty());
}

// A WebP thumbnail on YouTube's image host becomes the hqdefault JPEG of the same video, over
// https. What does not fit the pattern comes back unchanged: an empty id, one of 33 characters,
// one with a dot, a path without a file name, or another host.
TEST(DiscordPlayers, Thumbnails) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://i.ytimg.com/vi_webp/abc_DEF-123/maxresdefault.webp",
       "https://i.ytimg.com/vi/abc_DEF-123/hqdefault.jpg"},
      {"http://i.ytimg.com/vi_webp/x/sddefault.webp", "https://i.ytimg.com/vi/x/hqdefault.jpg"},
      {"https://i.ytimg.com/vi/abc/hqdefault.jpg", "https://i.ytimg.com/vi/abc/hqdefault.jpg"},
      {"https://i.ytimg.com/vi_webp//x.webp", "https://i.ytimg.com/vi_webp//x.webp"},
      {"https://i.ytimg.com/vi_webp/" + std::string(33, 'a') + "/x.webp",
       "https://i.ytimg.com/vi_webp/" + std::string(33, 'a') + "/x.webp"},
      {"https://i.ytimg.com/vi_webp/ab.c/x.webp", "https://i.ytimg.com/vi_webp/ab.c/x.webp"},
      {"https://i.ytimg.com/vi_webp/abc", "https://i.ytimg.com/vi_webp/abc"},
      {"https://cdn.example/cover.png", "https://cdn.example/cover.png"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(youtube_thumbnail_url(in), out) << in;

  // Pairs of a thumbnail and the cover_url read from it, where an unusable thumbnail blanks the
  // cover but keeps the player. The address prefix has 20 characters, so 379 more make 399, which
  // is kept, and 380 make 400, which is not. Two literals are split before b.png because the \x
  // escape would otherwise take the b as another hex digit.
  const std::pair<std::string, std::string> read[] = {
      {"https://i.ytimg.com/vi_webp/abc_DEF-123/maxresdefault.webp",
       "https://i.ytimg.com/vi/abc_DEF-123/hqdefault.jpg"},
      {"https://cdn.example/a b.png", ""},
      {"https://cdn.example/a\tb.png", ""},
      {"https://cdn.example/a\"b.png", ""},
      {"https://cdn.example/a\\b.png", ""},
      {"https://cdn.example/a\x7f"
       "b.png",
       ""},
      {"https://cdn.example/a\x01"
       "b.png",
       ""},
      {"https://cdn.example/a\r\nX-Injected: 1", ""},
      {"ftp://cdn.example/a.png", ""},
      {"/relative/a.png", ""},
      {"https://cdn.example/" + std::string(379, 'a'),
       "https://cdn.example/" + std::string(379, 'a')},
      {"https://cdn.example/" + std::string(380, 'a'), ""},
  };
  for (const auto& [thumbnail, expected] : read) {
    std::vector<PlayerState> players;
    ASSERT_TRUE(parse_players(
        players_body({player_entry("1", "playing", {{"thumbnail", thumbnail}})}), 0, players));
    EXPECT_EQ(players[0].cover_url, expected) << thumbnail;
  }
}

// The rows give a label, state, capability bits, current volume, command and value, then the
// expected acceptance, nothing-to-do flag, action and volume to send. A command whose goal is
// already met, such as pause while paused, is accepted without an action; one that lacks its
// capability bit is refused.
TEST(DiscordActions, Mapping) {
  using enum MusicState;
  using enum MusicCommand;
  const uint16_t all = kCanPlayPause | kCanNext | kCanVolumeSet;
  // A volume step is 10. From an unknown volume it counts from 50, giving 60 or 40, and from 3
  // downwards it gives -7, clamped to 0. Previous is refused even with all 16 bits set, because no
  // Discord action exists for it in this mapping.
  const testing::CommandCase cases[] = {
      {"play_pause playing", Playing, all, 50, PlayPause, -1, true, false, "pause", -1},
      {"play_pause paused", Paused, all, 50, PlayPause, -1, true, false, "resume", -1},
      {"play playing", Playing, all, 50, Play, -1, true, true, "", -1},
      {"play idle", Idle, all, 50, Play, -1, true, false, "resume", -1},
      {"pause paused", Paused, all, 50, Pause, -1, true, true, "", -1},
      {"pause without the bit", Playing, kCanNext, 50, Pause, -1, false, false, "", -1},
      {"next", Playing, all, 50, Next, -1, true, false, "skip", -1},
      {"next without the bit", Playing, kCanPlayPause, 50, Next, -1, false, false, "", -1},
      {"previous", Playing, 0xFFFF, 50, Previous, -1, false, false, "", -1},
      {"volume_up unknown", Playing, all, -1, VolumeUp, -1, true, false, "volume", 60},
      {"volume_down unknown", Playing, all, -1, VolumeDown, -1, true, false, "volume", 40},
      {"volume_up at 100", Playing, all, 100, VolumeUp, -1, true, true, "", -1},
      {"volume_down at 3", Playing, all, 3, VolumeDown, -1, true, false, "volume", 0},
      {"volume_set 130", Playing, all, 50, VolumeSet, 130, true, false, "volume", 100},
      {"volume_set current", Playing, all, 50, VolumeSet, 50, true, true, "", -1},
      {"volume_set negative", Playing, all, 50, VolumeSet, -1, false, false, "", -1},
      {"volume without the bit", Playing, kCanPlayPause, 50, VolumeSet, 20, false, false, "", -1},
      {"unknown command", Playing, all, 50, MusicCommand(12), 20, false, false, "", -1},
  };
  testing::expect_mapping(discord_action_for, cases);
}

class DiscordProvider : public testing::ProviderFixture<DiscordMusicProvider> {
 protected:
  // The clock is set before configure, which takes it as its current time, so the first poll is
  // due at kStart. default_id is the player that command() addresses when a test names none.
  void SetUp() override {
    now = kStart;
    default_id = "discord:42";
    configure("secret");
  }

  void configure(const std::string& token, bool control = true, const std::string& url = kBase) {
    provider.configure({true, url, token, control}, now);
  }

  // Needs a poll to be due at now: next_path() takes the request out, and the answer then belongs
  // to it. A failed ASSERT leaves only this helper, and the calling test runs on.
  void poll_with(const std::vector<Json>& players) {
    ASSERT_EQ(next_path(), "/api/vormelind/v1/now-playing");
    answer(200, players_body(players));
  }
};

TEST_F(DiscordProvider, PollsOnTheLiveliestSchedule) {
  EXPECT_EQ(provider.link_state(), MusicProviderState::Connecting);
  std::optional<HaHttpRequest> request = next();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->method, "GET");
  EXPECT_EQ(request->url, std::string(kBase) + "/api/vormelind/v1/now-playing");
  EXPECT_EQ(request->token, "secret");
  EXPECT_EQ(request->max_bytes, 32768u);
  EXPECT_FALSE(next().has_value());
  // With one player playing and one paused the playing one sets the pace, so the next poll is due
  // in 4 s and not in 10.
  answer(200, players_body({player_entry("42", "playing"), player_entry("7", "paused")}));
  EXPECT_EQ(provider.link_state(), MusicProviderState::Ok);
  ASSERT_EQ(provider.players().size(), 2u);

  // Every 4 s while one plays, 10 s while one is paused, else 15 s.
  const std::pair<std::vector<Json>, uint32_t> schedule[] = {
      {{player_entry("7", "paused")}, 10000},
      {{player_entry("7", "idle")}, 15000},
      {{}, 15000},
      {{player_entry("42", "playing")}, 4000},
  };
  uint32_t wait_ms = 4000;
  // A round tests the wait set by the answer before it, so a row's own wait is checked one round
  // later. In the first round the last answer came at 1000: nothing is due at 4999, and the poll
  // comes at 5000.
  for (const auto& [players, next_wait_ms] : schedule) {
    now += wait_ms - 1;
    EXPECT_EQ(next_path(), "") << wait_ms;
    now += 1;
    poll_with(players);
    wait_ms = next_wait_ms;
  }
}

// Nothing asked for 2^31 ms (no network all that time): the poll is long due.
TEST_F(DiscordProvider, APollDueHalfAClockTurnAgoIsDue) {
  poll_with({player_entry("42", "playing")});  // due 4 s later
  // The poll was due at 5000 and the clock now stands 2^31 + 60000 ms past that. As a signed
  // 32-bit difference this is negative, so a signed comparison alone would take the poll to lie in
  // the future.
  now += 4000 + (uint32_t{1} << 31) + 60000;
  EXPECT_EQ(next_path(), "/api/vormelind/v1/now-playing");
}

// The stamp marks a change of what is playing, not the last poll. Moving from position 10 to 14
// keeps it at 1000, while title B at 9000 renews it, so a new answer has to be compared with the
// player held before.
TEST_F(DiscordProvider, KeepsChangeStampsAcrossPolls) {
  poll_with({player_entry("42", "playing", {{"title", "A"}, {"position_s", 10}})});
  EXPECT_EQ(provider.players()[0].changed_at_ms, kStart);
  now += 4000;
  poll_with({player_entry("42", "playing", {{"title", "A"}, {"position_s", 14}})});
  EXPECT_EQ(provider.players()[0].changed_at_ms, kStart);
  EXPECT_EQ(provider.players()[0].position_s, 14);
  now += 4000;
  poll_with({player_entry("42", "playing", {{"title", "B"}})});
  EXPECT_EQ(provider.players()[0].changed_at_ms, now);
}

TEST_F(DiscordProvider, CommandBodies) {
  poll_with({player_entry("42", "playing")});
  struct Case {
    MusicCommand command;
    int32_t value;
    const char* body;
  };
  // The rows build on each other. The first poll gave no volume, so VolumeUp sends 50 + 10 = 60;
  // VolumeSet then leaves 100 and Pause leaves the player paused, which the checks after the loop
  // rely on. The id is sent without its discord: prefix.
  const Case cases[] = {
      {MusicCommand::VolumeUp, -1, R"({"id":"42","action":"volume","volume":60})"},
      {MusicCommand::VolumeSet, 130, R"({"id":"42","action":"volume","volume":100})"},
      {MusicCommand::Next, -1, R"({"id":"42","action":"skip"})"},
      {MusicCommand::Pause, -1, R"({"id":"42","action":"pause"})"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(command(c.command, c.value)) << c.body;
    std::optional<HaHttpRequest> request = next();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->url, std::string(kBase) + "/api/vormelind/v1/control");
    EXPECT_EQ(request->body, c.body);
    EXPECT_EQ(request->token, "secret");
    EXPECT_EQ(request->max_bytes, 4096u);
    answer(200);
  }
  EXPECT_EQ(provider.players()[0].state, MusicState::Paused);
  EXPECT_EQ(provider.players()[0].volume, 100);
  // The provider's own copy already has volume 100 and is paused, so both commands succeed, report
  // nothing to do and queue no request.
  EXPECT_TRUE(command(MusicCommand::VolumeSet, 100));
  EXPECT_TRUE(last_nothing);
  EXPECT_TRUE(command(MusicCommand::Pause));
  EXPECT_TRUE(last_nothing);
  EXPECT_FALSE(provider.has_pending());
}

TEST_F(DiscordProvider, CommandsUpdateThePlayerAtOnce) {
  poll_with({player_entry("42", "playing", {{"position_s", 50}, {"volume", 30}})});
  // The track runs on for 30 s from position 50, so pausing freezes it at 50 + 30 = 80 and stamps
  // that with the current time.
  now += 30000;
  ASSERT_TRUE(command(MusicCommand::PlayPause));
  EXPECT_EQ(provider.players()[0].state, MusicState::Paused);
  EXPECT_EQ(provider.players()[0].position_s, 80);
  EXPECT_EQ(provider.players()[0].position_at_ms, now);
  ASSERT_TRUE(command(MusicCommand::VolumeDown));
  EXPECT_EQ(provider.players()[0].volume, 20);
  ASSERT_TRUE(command(MusicCommand::Next));
  // The first command already paused the local copy, so Play is a real change here and takes the
  // fourth and last place in the queue.
  ASSERT_TRUE(command(MusicCommand::Play));
  EXPECT_FALSE(command(MusicCommand::Next)) << "a fifth command";
  EXPECT_FALSE(command(MusicCommand::Previous));
  EXPECT_FALSE(command(MusicCommand::Next, -1, "discord:43"));
  EXPECT_FALSE(command(MusicCommand::Next, -1, "ha:42"));
  configure("secret", false);
  EXPECT_FALSE(command(MusicCommand::Pause));
}

TEST_F(DiscordProvider, CommandAnswers) {
  poll_with({player_entry("42", "playing")});
  ASSERT_TRUE(command(MusicCommand::Next));
  ASSERT_EQ(next_path(), "/api/vormelind/v1/control");
  // After a successful command the next poll comes in 700 ms and does not wait for the 4 s
  // schedule.
  answer(200);
  now += 699;
  EXPECT_EQ(next_path(), "");
  now += 1;
  poll_with({player_entry("42", "playing")});

  ASSERT_TRUE(command(MusicCommand::Next));
  ASSERT_EQ(next_path(), "/api/vormelind/v1/control");
  // 409 refuses this one command without counting as a link failure: the state stays Ok, no error
  // is kept, and a poll is due at once, without the 700 ms.
  answer(409);
  EXPECT_EQ(provider.last_error(), "");
  EXPECT_EQ(provider.link_state(), MusicProviderState::Ok);
  poll_with({player_entry("42", "playing")});

  ASSERT_TRUE(command(MusicCommand::Next));
  ASSERT_EQ(next_path(), "/api/vormelind/v1/control");
  // 404 marks the service as disabled even when it answers a command: the players are dropped and
  // the next poll waits 300 s.
  answer(404);
  EXPECT_EQ(provider.link_state(), MusicProviderState::Disabled);
  EXPECT_EQ(provider.last_error(), "disabled");
  EXPECT_TRUE(provider.players().empty());
  now += 299999;
  EXPECT_EQ(next_path(), "");
  now += 1;
  poll_with({player_entry("42", "playing")});
  EXPECT_EQ(provider.link_state(), MusicProviderState::Ok);
}

TEST_F(DiscordProvider, Failures) {
  ASSERT_EQ(next_path(), "/api/vormelind/v1/now-playing");
  answer(401);
  EXPECT_EQ(provider.link_state(), MusicProviderState::Unauthorized);
  now += 299999;
  EXPECT_EQ(next_path(), "");
  now += 1;
  ASSERT_EQ(next_path(), "/api/vormelind/v1/now-playing");
  // This success clears the failure count, so the timeouts below start at the first step.
  answer(200, players_body({player_entry("42", "playing")}));

  // Three timeouts from a clean count: 5, 10 and 30 s.
  now += 4000;
  for (uint32_t wait_ms : {5000u, 10000u, 30000u}) {
    ASSERT_EQ(next_path(), "/api/vormelind/v1/now-playing");
    answer(0, "", "timeout");
    EXPECT_EQ(provider.last_error(), "unreachable:timeout");
    EXPECT_EQ(provider.link_state(), MusicProviderState::Unreachable);
    EXPECT_EQ(provider.players().size(), 1u);
    now += wait_ms - 1;
    EXPECT_EQ(next_path(), "") << wait_ms;
    now += 1;
  }
  ASSERT_EQ(next_path(), "/api/vormelind/v1/now-playing");
  answer(0, "", "too_large");
  EXPECT_EQ(provider.last_error(), "unreachable:too_large");

  // A document it cannot read: error, retried after 15 s, players kept.
  now += 60000;
  ASSERT_EQ(next_path(), "/api/vormelind/v1/now-playing");
  answer(200, R"({"version":2,"players":[]})");
  EXPECT_EQ(provider.link_state(), MusicProviderState::Error);
  EXPECT_EQ(provider.last_error(), "invalid_answer");
  EXPECT_EQ(provider.players().size(), 1u);
  now += 14999;
  EXPECT_EQ(next_path(), "");
  now += 1;
  EXPECT_EQ(next_path(), "/api/vormelind/v1/now-playing");
}

TEST_F(DiscordProvider, Reconfiguring) {
  poll_with({player_entry("42", "playing")});
  now += 4000;
  ASSERT_EQ(next_path(), "/api/vormelind/v1/now-playing");
  answer(0, "", "connect");
  EXPECT_EQ(next_path(), "");
  // Unchanged settings keep the players but end the 5 s back-off, so applying them again works as
  // a retry.
  configure("secret");
  EXPECT_EQ(provider.players().size(), 1u);
  EXPECT_EQ(next_path(), "/api/vormelind/v1/now-playing") << "the back-off ended";
  answer(200, players_body({player_entry("42", "playing")}));

  ASSERT_TRUE(command(MusicCommand::Next));
  // A different token discards the players and the queued Next, and the link starts over as
  // Connecting.
  configure("other");
  EXPECT_TRUE(provider.players().empty());
  EXPECT_FALSE(provider.has_pending());
  EXPECT_EQ(provider.link_state(), MusicProviderState::Connecting);
  std::optional<HaHttpRequest> request = next();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->token, "other");

  // A provider is Off until it is configured. With an empty or malformed address it becomes
  // NotConfigured, and build_request then returns false.
  DiscordMusicProvider fresh;
  EXPECT_EQ(fresh.link_state(), MusicProviderState::Off);
  fresh.configure({true, "", "secret", true}, now);
  EXPECT_EQ(fresh.link_state(), MusicProviderState::NotConfigured);
  fresh.configure({true, "not a url", "secret", true}, now);
  EXPECT_EQ(fresh.link_state(), MusicProviderState::NotConfigured);
  HaHttpRequest unused = preset_music_request();
  EXPECT_FALSE(fresh.build_request(now, unused));
}

TEST_F(DiscordProvider, ConnectionTest) {
  // A bad address is found before any request exists, so started and done are set together and
  // nothing is queued.
  provider.start_test("gopher://x", "t");
  EXPECT_TRUE(provider.test_state().started);
  EXPECT_TRUE(provider.test_state().done);
  EXPECT_EQ(provider.test_state().error, "invalid_url");
  EXPECT_FALSE(provider.has_pending());
  provider.start_test("http://127.0.0.1:9999", "");
  EXPECT_EQ(provider.test_state().error, "no_token");

  // The test goes out first, whatever the provider's own state.
  DiscordMusicProvider off;
  off.start_test("http://127.0.0.1:9999/", "test-token");
  EXPECT_TRUE(off.has_pending());
  EXPECT_FALSE(off.test_state().done);
  HaHttpRequest request = preset_music_request();
  ASSERT_TRUE(off.build_request(now, request));
  EXPECT_EQ(request.url, "http://127.0.0.1:9999/api/vormelind/v1/now-playing");
  EXPECT_EQ(request.token, "test-token");
  EXPECT_EQ(request.max_bytes, 32768u);
  EXPECT_FALSE(off.has_pending());
  // The test result counts two players, but the provider does not take them over: its own list
  // stays empty and its state Off.
  off.on_response({200, players_body({player_entry("1", "idle"), player_entry("2", "idle")}), ""},
                  now, 0);
  EXPECT_TRUE(off.test_state().done);
  EXPECT_TRUE(off.test_state().ok);
  EXPECT_EQ(off.test_state().http_status, 200);
  EXPECT_EQ(off.test_state().players, 2);
  EXPECT_TRUE(off.players().empty());
  EXPECT_EQ(off.link_state(), MusicProviderState::Off);

  // Status 200 with a bare [] still fails, because the body is no player document. Where no HTTP
  // answer came, http_status is 0 and the transport word is added to the error.
  const std::pair<HaHttpResult, const char*> outcomes[] = {
      {{200, "[]", ""}, "invalid_answer"},
      {{404, "", ""}, "disabled"},
      {{401, "", ""}, "unauthorized"},
      {{0, "", "connect"}, "unreachable:connect"},
  };
  for (const auto& [result, error] : outcomes) {
    off.start_test("http://127.0.0.1:9999", "test-token");
    request = preset_music_request();
    ASSERT_TRUE(off.build_request(now, request));
    off.on_response(result, now, 0);
    EXPECT_TRUE(off.test_state().done);
    EXPECT_FALSE(off.test_state().ok);
    EXPECT_EQ(off.test_state().http_status, result.status);
    EXPECT_EQ(off.test_state().error, error);
  }
}

TEST_F(DiscordProvider, CoverRequests) {
  PlayerState player;
  player.cover_url = "https://i.ytimg.com/vi/abc/hqdefault.jpg";
  HaHttpRequest request = preset_music_request();
  // The request comes in with a token and has to leave without one, because the cover lies on
  // another host than the one the token belongs to.
  request.token = "carried over";
  ASSERT_TRUE(provider.build_cover_request(player, request));
  EXPECT_EQ(request.url, player.cover_url);
  EXPECT_EQ(request.token, "");
  EXPECT_EQ(request.max_bytes, 1572864u);
  EXPECT_EQ(request.on_ok, &on_cover_fetched);
  player.cover_url.clear();
  EXPECT_FALSE(provider.build_cover_request(player, request));
}

}  // namespace
}  // namespace vormelind
