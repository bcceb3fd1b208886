/*
 * Drives MusicService without a network and checks what it asks for, in which order, and what it
 * shows afterwards. Each service.update may start a request on ScriptedTransport, which logs the
 * address and answers on the next poll through the fixture's answer function. Tests change
 * ha_state, ha_attributes, discord_players or script, call step to let time and requests move on,
 * then read the log with kinds and count. The shared clock now moves only when a test or step
 * advances it, so waiting times are exact. Some tests skip the providers and feed players in with
 * push_player.
 */
#include "music/music_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/json.h"

namespace vormelind {
namespace {

// Each service has its own host name, so a started address shows whom it was meant for.
constexpr const char* kHaBase = "http://ha.local";
constexpr const char* kDiscordBase = "http://discord.local";
constexpr const char* kDeezerBase = "http://deezer.local";
constexpr const char* kKitchen = "media_player.kitchen";

// Answers each started request on the next poll, from a script by address.
class ScriptedTransport : public HaTransport {
 public:
  bool available() override { return online; }
  // The address is logged before a refusal, so refused starts count too. A second start while one
  // is still open fails the test, which holds the service to one request at a time.
  bool start(const HaHttpRequest& request) override {
    EXPECT_FALSE(busy) << "two requests in flight: " << request.url;
    started.push_back(request.url);
    if (refuse) return false;
    busy = true;
    current = request;
    return true;
  }
  // Each request is answered exactly once: busy is cleared first, so the next start is allowed as
  // soon as this returns.
  bool poll(HaHttpResult& result) override {
    if (!busy) return false;
    busy = false;
    result = respond(current);
    current.deliver_body(result);  // as the real transport streams it
    return true;
  }

  // Must be set before the first answered poll, since calling an empty std::function throws; SetUp
  // does that.
  std::function<HaHttpResult(const HaHttpRequest&)> respond;
  std::vector<std::string> started;
  HaHttpRequest current;
  bool online = true;
  bool refuse = false;
  bool busy = false;
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The number is the only difference between covers, so count("c=0") picks out one of them. That
// works for the single digits used here; with ten or more, c=1 would match c=10 as well.
std::string cover_path(int n) {
  return "/api/media_player_proxy/" + std::string(kKitchen) + "?c=" + std::to_string(n);
}

// The colour makes covers with different numbers compare unequal.
CoverImage test_cover(uint8_t colour) {
  CoverImage image;
  image.count = 1;
  image.palette[0] = colour;
  return image;
}

// Holds the service, the scripted network and the documents the two players are read from.
// transport is declared before service and so outlives it, which matters because the service keeps
// a pointer to it.
class MusicServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    transport.respond = [this](const HaHttpRequest& request) { return answer(request); };
    service.transport = &transport;
  }

  // The documents are built when the answer is given, so a change to ha_state or discord_players
  // shows from the next read on. Fixed routes are tried before script, script entries are matched
  // by any part of the address, and everything else gets a 404.
  HaHttpResult answer(const HaHttpRequest& request) {
    const std::string& url = request.url;
    if (contains(url, "/api/states/")) {
      Json doc = {{"entity_id", kKitchen}, {"state", ha_state}, {"attributes", ha_attributes}};
      return {200, json_write(doc), ""};
    }
    if (contains(url, "/api/services/")) return {200, "[]", ""};
    if (contains(url, "/now-playing")) {
      Json doc = {{"version", 1}, {"players", discord_players}};
      return {200, json_write(doc), ""};
    }
    if (contains(url, "/control")) return {200, "{}", ""};
    for (const auto& [part, result] : script) {
      if (contains(url, part)) return result;
    }
    return {404, "", ""};
  }

  MusicSettings settings(bool ha, bool discord) {
    MusicSettings s;
    s.enabled = true;
    s.ha_enabled = ha;
    s.ha_url = kHaBase;
    s.ha_token = "ha-token";
    s.players = {kKitchen};
    s.discord_enabled = discord;
    s.discord_url = kDiscordBase;
    s.discord_token = "dc-token";
    s.genre_lookup = true;
    s.genre_base_url = kDeezerBase;
    return s;
  }

  // One update every 10 ms. A request started in one update is answered in the next at the
  // earliest, so step(2) is what it takes to get the first player state.
  void step(int turns = 1) {
    for (int i = 0; i < turns; ++i) {
      service.update(now);
      now += 10;
    }
  }

  // Which kind of request each started address was, in order.
  std::vector<std::string> kinds() const {
    // An address of no known kind is added in full, so a failed comparison shows it.
    std::vector<std::string> out;
    for (const std::string& url : transport.started) {
      if (contains(url, "/api/states/")) out.push_back("ha-poll");
      else if (contains(url, "/api/services/")) out.push_back("ha-command");
      else if (contains(url, "/now-playing")) out.push_back("dc-poll");
      else if (contains(url, "/control")) out.push_back("dc-command");
      else if (contains(url, "media_player_proxy")) out.push_back("cover");
      else if (contains(url, kDeezerBase)) out.push_back("genre");
      else out.push_back(url);
    }
    return out;
  }

  // Counts started requests, refused ones included, whose address contains part.
  size_t count(const std::string& part) const {
    size_t n = 0;
    for (const std::string& url : transport.started) n += contains(url, part) ? 1 : 0;
    return n;
  }

  ScriptedTransport transport;
  MusicService service;
  uint32_t now = 1000;
  std::string ha_state = "playing";
  Json ha_attributes = {{"media_title", "Song"}, {"media_artist", "Band"},
                        {"supported_features", 0x4000 | 0x1 | 0x20 | 0x10 | 0x4}};
  Json discord_players = Json::array();
  std::map<std::string, HaHttpResult> script;
};

// Without a transport, and again with one that is offline, the service has settings and due reads
// but must start nothing.
TEST_F(MusicServiceTest, NothingIsFetchedWithoutTransportOrWhenOffline) {
  service.transport = nullptr;
  service.apply_settings(settings(true, true), now);
  step(3);
  service.transport = &transport;
  transport.online = false;
  step(3);
  EXPECT_TRUE(transport.started.empty());
  EXPECT_EQ(service.name(), std::string("music"));
}

TEST_F(MusicServiceTest, ProvidersTakeTurnsAndCommandsGoFirst) {
  discord_players = Json::array({Json{{"id", "42"}, {"state", "paused"}, {"title", "Other"},
                                      {"can", {"pause", "resume", "skip", "volume"}}}});
  MusicSettings s = settings(true, true);
  // Lookups would put Deezer requests between the ones whose order is checked here.
  s.genre_lookup = false;
  service.apply_settings(s, now);
  step(3);
  ASSERT_GE(transport.started.size(), 2u);
  EXPECT_EQ(kinds()[0], "ha-poll");  // Home Assistant is asked first after start
  EXPECT_EQ(kinds()[1], "dc-poll");
  ASSERT_TRUE(service.has_now_playing);
  // The Discord player is only paused, so the playing Home Assistant player is chosen.
  EXPECT_EQ(service.now_playing.id, "ha:media_player.kitchen");

  // Both providers queue a command: their requests alternate, ahead of polls.
  transport.started.clear();
  // One command goes to Discord and two to Home Assistant. The first two requests must differ, so
  // neither provider can send all of its commands first, and the third must still be a command and
  // not a read.
  ASSERT_EQ(service.control_player("discord:42", MusicCommand::Next, -1), MusicResult::Ok);
  ASSERT_EQ(service.control_current(MusicCommand::Next, -1), MusicResult::Ok);
  ASSERT_EQ(service.control_current(MusicCommand::Pause, -1), MusicResult::Ok);
  step(6);
  const std::vector<std::string> k = kinds();
  ASSERT_GE(k.size(), 3u);
  EXPECT_NE(k[0], k[1]);
  EXPECT_TRUE(contains(k[0], "command") && contains(k[1], "command") && contains(k[2], "command"))
      << k[0] << " " << k[1] << " " << k[2];
}

// When start returns false, no answer will follow. The service has to tell the provider itself, or
// the request would stay open for good.
TEST_F(MusicServiceTest, RefusedStartIsAFailureAtOnce) {
  service.apply_settings(settings(true, false), now);
  transport.refuse = true;
  step();
  ASSERT_EQ(transport.started.size(), 1u);
  EXPECT_FALSE(transport.busy);
  EXPECT_TRUE(contains(service.ha_provider().last_error(), "init"));
  // Only 10 ms have passed since the failure, so a second address in the log would mean the
  // provider retried without waiting.
  step();  // the provider backs off rather than asking again at once
  EXPECT_EQ(transport.started.size(), 1u);
}

TEST_F(MusicServiceTest, CommandResults) {
  // No settings and no player yet, so there is nothing to send the command to.
  EXPECT_EQ(service.control_current(MusicCommand::Next, -1), MusicResult::NoPlayer);
  service.apply_settings(settings(true, false), now);
  step(2);
  ASSERT_TRUE(service.has_now_playing);
  EXPECT_EQ(service.control_player("ha:media_player.other", MusicCommand::Next, -1),
            MusicResult::NoPlayer);
  // An unknown prefix, and an id without a colon, give the same result as an unknown player.
  EXPECT_EQ(service.control_player("spotify:x", MusicCommand::Next, -1), MusicResult::NoPlayer);
  EXPECT_EQ(service.control_player("ha", MusicCommand::Next, -1), MusicResult::NoPlayer);
  // The player is already playing, so Play would change nothing and is not sent.
  EXPECT_EQ(service.control_current(MusicCommand::Play, -1), MusicResult::Nothing);

  const uint32_t before = service.revision;
  EXPECT_EQ(service.control_current(MusicCommand::Pause, -1), MusicResult::Ok);
  EXPECT_EQ(service.now_playing.state, MusicState::Paused);  // optimistic, at once
  EXPECT_GT(service.revision, before);

  MusicSettings s = settings(true, false);
  // With control switched off the answer is NotAllowed for the current player and for a named one
  // alike.
  s.control = false;
  service.apply_settings(s, now);
  EXPECT_EQ(service.control_current(MusicCommand::Play, -1), MusicResult::NotAllowed);
  EXPECT_EQ(service.control_player("ha:media_player.kitchen", MusicCommand::Play, -1),
            MusicResult::NotAllowed);
}

// The title is what tells tracks apart in these tests, as the artist stays the same. The default
// genre counts as delivered with the player, which gives GenreSource::Source.
PlayerState pushed(const std::string& id, MusicState state, const std::string& title,
                   const std::string& genre = "Rock") {
  PlayerState p;
  p.id = id;
  p.state = state;
  p.title = title;
  p.artist = "Band";
  p.genre = genre;
  return p;
}

TEST_F(MusicServiceTest, NowPlayingTrackFlagsAndRevision) {
  uint32_t revision = service.revision;
  service.push_player(pushed("ha:a", MusicState::Paused, "One"), nullptr, now);
  EXPECT_TRUE(service.has_now_playing);
  EXPECT_EQ(service.now_playing.genre_source, GenreSource::Source);
  EXPECT_FALSE(service.take_track_started());  // paused is no playing track
  EXPECT_GT(service.revision, revision);

  // The first playing track starts; taking it clears a pending change too.
  service.push_player(pushed("ha:a", MusicState::Playing, "One"), nullptr, now += 10);
  // Two events are now waiting: "One" started and "Two" replaced it. Taking the start drops the
  // change, so one fresh start is not announced twice.
  service.push_player(pushed("ha:a", MusicState::Playing, "Two"), nullptr, now += 10);
  EXPECT_TRUE(service.take_track_started());
  EXPECT_FALSE(service.take_track_changed());

  service.push_player(pushed("ha:a", MusicState::Playing, "Three"), nullptr, now += 10);
  EXPECT_FALSE(service.take_track_started());
  // Reading the flag clears it, which is why the second call returns false.
  EXPECT_TRUE(service.take_track_changed());
  EXPECT_FALSE(service.take_track_changed());

  // An empty title is no change of track, but is remembered.
  service.push_player(pushed("ha:a", MusicState::Playing, ""), nullptr, now += 10);
  EXPECT_FALSE(service.take_track_changed());
  // "Three" was the last title with text, but the empty one in between was remembered, so this
  // counts as a change.
  service.push_player(pushed("ha:a", MusicState::Playing, "Three"), nullptr, now += 10);
  EXPECT_TRUE(service.take_track_changed());

  // An unchanged refresh leaves the revision alone.
  revision = service.revision;
  // The revision tells readers that something changed, so an update without news must not raise
  // it.
  step();
  EXPECT_EQ(service.revision, revision);

  // Stopped: nobody is chosen.
  service.push_player(pushed("ha:a", MusicState::Off, "Three"), nullptr, now += 10);
  EXPECT_FALSE(service.has_now_playing);
  EXPECT_EQ(service.current_cover(), nullptr);
}

TEST_F(MusicServiceTest, PushedCoverIsCurrent) {
  service.apply_settings(settings(false, false), now);
  PlayerState p = pushed("ha:a", MusicState::Playing, "One");
  p.cover_url = "/cover/1";
  const CoverImage image = test_cover(7);
  // The pushed image is tied to the player through cover_url, so no request is needed to make it
  // current.
  service.push_player(p, &image, now);
  ASSERT_NE(service.current_cover(), nullptr);
  EXPECT_EQ(*service.current_cover(), image);

  MusicSettings s = settings(false, false);
  s.cover = false;
  service.apply_settings(s, now);
  // Switching covers off hides the one that was shown a moment ago.
  EXPECT_EQ(service.current_cover(), nullptr);
}

TEST_F(MusicServiceTest, SettingsAlwaysBumpTheRevision) {
  service.apply_settings(settings(true, false), now);
  step(2);
  const uint32_t revision = service.revision;
  service.apply_settings(settings(true, false), now);
  // Even identical settings count as a change, and by exactly one.
  EXPECT_EQ(service.revision, revision + 1);
}

// Adds covers 1 to 6, which load, and cover 0, which fails with a 404.
class MusicCoverTest : public MusicServiceTest {
 protected:
  void SetUp() override {
    MusicServiceTest::SetUp();
    for (int n = 1; n <= 6; ++n) {
      // The body is a packed cover, the form in which the service receives covers from its
      // transport, and not a PNG.
      script[cover_path(n)] = {200, pack_cover(test_cover(static_cast<uint8_t>(n))), ""};
    }
    script[cover_path(0)] = {404, "", ""};
  }

  // Switches the player to song and cover n, then jumps 60 seconds so that the next state read is
  // due. Six updates leave room for that read and for the cover request that may follow it.
  void show(int n) {
    ha_attributes["entity_picture"] = cover_path(n);
    ha_attributes["media_title"] = "Song " + std::to_string(n);
    // A command makes the provider read the state again soon.
    now += 60000;
    step(6);
  }
};

TEST_F(MusicCoverTest, FailedCoverIsAskedOnceUntilFourNewerOnes) {
  service.apply_settings(settings(true, false), now);
  show(0);
  EXPECT_EQ(count("c=0"), 1u);
  // The failure itself is stored: there is an entry for the path, but no cover to show. That entry
  // keeps the second show(0) from asking again.
  ASSERT_NE(service.find_cover(cover_path(0)), nullptr);
  EXPECT_EQ(service.current_cover(), nullptr);
  show(0);
  EXPECT_EQ(count("c=0"), 1u);

  // Entries 0, 1, 2 and 3 now fill the four places, so showing 0 once more still asks nothing. It
  // does not make 0 newer either: cover 4 pushes it out, and the last show(0) sends the second
  // request.
  for (int n = 1; n <= 3; ++n) show(n);
  EXPECT_NE(service.current_cover(), nullptr);
  show(0);
  EXPECT_EQ(count("c=0"), 1u);  // still among the four newest
  show(4);
  show(0);
  EXPECT_EQ(count("c=0"), 2u);
}

TEST_F(MusicCoverTest, CoversOffAskForNoCover) {
  MusicSettings s = settings(true, false);
  s.cover = false;
  service.apply_settings(s, now);
  show(1);
  EXPECT_EQ(count("media_player_proxy"), 0u);
  EXPECT_EQ(service.current_cover(), nullptr);

  s.cover = true;
  service.apply_settings(s, now);
  // The player's state is already known, so four updates without a time jump are enough to fetch
  // the cover once covers are back on.
  step(4);
  EXPECT_EQ(count("c=1"), 1u);
  ASSERT_NE(service.current_cover(), nullptr);
  EXPECT_EQ(*service.current_cover(), test_cover(1));
}

TEST_F(MusicServiceTest, GenreLookupCompletesTheHomeAssistantPlayer) {
  Json track = {{"id", 9007},
                {"title", "Song"},
                {"artist", {{"id", 1}, {"name", "Band"}}},
                {"album", {{"id", 7}, {"title", "Record"}}}};
  script["/search?"] = {200, json_write(Json{{"data", Json::array({track})}, {"total", 1}}), ""};
  Json genres = Json::array({Json{{"id", 1}, {"name", "Rock"}}});
  script["/album/7"] = {200, json_write(Json{{"id", 7}, {"genres", {{"data", genres}}}}), ""};

  service.apply_settings(settings(true, false), now);
  // Two updates bring in the player, but the lookup has no answer yet, so the source is still
  // None.
  step(2);
  ASSERT_TRUE(service.has_now_playing);
  EXPECT_EQ(service.now_playing.genre_source, GenreSource::None);
  const uint32_t revision = service.revision;
  // Two requests with one update each to start and to answer: the search finds album 7, whose
  // genre is Rock.
  step(4);
  EXPECT_EQ(service.now_playing.genre, "Rock");
  EXPECT_EQ(service.now_playing.genre_source, GenreSource::Deezer);
  EXPECT_GT(service.revision, revision);
  EXPECT_EQ(count(kDeezerBase), 2u);

  // Settings applied again restart the lookup, which now answers from its cache.
  service.apply_settings(settings(true, false), now);
  // Checked without a step in between, so the genre must already be back when apply_settings
  // returns, and the count of two shows that nothing was requested again.
  EXPECT_EQ(service.now_playing.genre_source, GenreSource::Deezer);
  EXPECT_EQ(count(kDeezerBase), 2u);
}

TEST_F(MusicServiceTest, DiscordPlayersNeedNoLookup) {
  discord_players = Json::array({Json{{"id", "42"}, {"state", "playing"}, {"title", "Song"},
                                      {"artist", "Band"}, {"can", {"pause", "resume"}}}});
  service.apply_settings(settings(false, true), now);
  step(4);
  ASSERT_TRUE(service.has_now_playing);
  EXPECT_EQ(service.now_playing.id, "discord:42");
  // The player comes without a genre although the lookup is switched on. Discord players are left
  // as they are, so no Deezer address may appear in the log.
  EXPECT_EQ(service.now_playing.genre_source, GenreSource::None);
  EXPECT_EQ(count(kDeezerBase), 0u);
}

}  // namespace
}  // namespace vormelind
