/*
 * Runs the whole app with a fake transport in place of the network, and checks how the app wires
 * and drives its music service. The fixture hands the transport and genre address over at start.
 * The tests then change a copy of the settings, apply it, and read the result back from the
 * service. Applying settings sends nothing; the request appears in the transport's list after a
 * tick.
 */
#include <string>

#include "app_fixture.h"
#include "tests/home_assistant/fake_ha_transport.h"

namespace vormelind {
namespace {

constexpr const char* kGenreBase = "http://127.0.0.1:9/genres";

class AppMusicTest : public AppTest {
 protected:
  void start_with_music() {
    AppPorts ports;
    ports.seed = 7;
    ports.music = &transport_;
    ports.genre_base = kGenreBase;
    app_->start(ports);
  }

  testing::FakeHaTransport transport_;
};

TEST_F(AppMusicTest, StartHandsTheServiceItsTransportAndGenreBase) {
  start_with_music();
  MusicService& music = app_->music();
  EXPECT_EQ(app_->source(App::kSourceMusic), &music);
  EXPECT_EQ(music.transport, &transport_);
  EXPECT_FALSE(music.settings().enabled);
  EXPECT_EQ(music.settings().genre_base_url, kGenreBase);
  EXPECT_EQ(music.lookup().base_url(), kGenreBase);
}

TEST_F(AppMusicTest, SettingsReachTheService) {
  start_with_music();
  Settings next = app_->settings();
  next.modules.music = true;
  next.music.players = {"media_player.kitchen"};
  next.music.control = false;
  next.music.cover = false;
  next.music.genre_lookup = false;
  next.home_assistant.url = "http://ha.local:8123";
  next.home_assistant.token = "ha-secret";
  next.music.discord_url = "http://127.0.0.1:5005";
  // The address and token are set, but the Home Assistant module is still off and the helper has
  // no token, so both flags must stay false.
  app_->apply_settings(next, false);

  const MusicSettings& applied = app_->music().settings();
  EXPECT_TRUE(applied.enabled);
  EXPECT_FALSE(applied.control);
  EXPECT_FALSE(applied.cover);
  EXPECT_FALSE(applied.genre_lookup);
  EXPECT_EQ(applied.players, next.music.players);
  EXPECT_EQ(applied.ha_url, "http://ha.local:8123");
  EXPECT_EQ(applied.ha_token, "ha-secret");
  // Players need the Home Assistant module; the helper needs its token too.
  EXPECT_FALSE(applied.ha_enabled);
  EXPECT_FALSE(applied.discord_enabled);
  EXPECT_EQ(applied.genre_base_url, kGenreBase);

  next.modules.home_assistant = true;
  next.music.discord_token = "helper-secret";
  app_->apply_settings(next, false);
  EXPECT_TRUE(app_->music().settings().ha_enabled);
  EXPECT_TRUE(app_->music().settings().discord_enabled);

  // Both modules stay on here, so the empty player list alone turns the Home Assistant side off.
  next.music.players.clear();
  app_->apply_settings(next, false);
  EXPECT_FALSE(app_->music().settings().ha_enabled);
}

TEST_F(AppMusicTest, TickPollsTheHelperWithTheWallClock) {
  start_with_music();
  Settings next = app_->settings();
  next.modules.music = true;
  next.music.discord_url = "http://127.0.0.1:5005";
  next.music.discord_token = "helper-secret";
  app_->apply_settings(next, false);
  EXPECT_TRUE(transport_.started.empty());

  app_->tick();
  ASSERT_EQ(transport_.started.size(), 1u);
  // A result of 0 from rfind with position 0 means the URL starts with this prefix.
  EXPECT_EQ(transport_.started[0].url.rfind("http://127.0.0.1:5005/", 0), 0u)
      << transport_.started[0].url;
  EXPECT_EQ(transport_.started[0].token, "helper-secret");
  // The bound is 1.6e12 ms, a date in 2020, so a count of milliseconds since start would fail. The
  // product needs 64 bits.
  EXPECT_GT(app_->music().wall_clock_ms, int64_t{1600000000} * 1000);

  // The module off stops the polling.
  transport_.answer(200, R"({"version":1,"players":[]})");
  app_->tick();
  next.modules.music = false;
  app_->apply_settings(next, false);
  advance(60000);
  app_->tick();
  EXPECT_EQ(transport_.started.size(), 1u);
}

}  // namespace
}  // namespace vormelind
