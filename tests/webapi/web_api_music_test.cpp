/*
 * Checks the music routes for status, control and the helper's connection test, using a real
 * MusicService on top of a fake transport. The fixture links the three: the device points to the
 * service and the service to the transport, while players are pushed in directly instead of being
 * polled. Time comes from the device's clock, and work in the background moves on only when a test
 * calls update(). The connection test therefore needs a fixed order: post, update, let the
 * transport answer, update again.
 */
#include <gtest/gtest.h>

#include <string>

#include "music/music_service.h"
#include "tests/home_assistant/fake_ha_transport.h"
#include "web_api_fixture.h"

namespace vormelind {
namespace {

constexpr const char* kHelper = "http://127.0.0.1:5005";
// The key is the entity id with the prefix of its source, "ha:", in front. Control requests name a
// player by this whole key.
constexpr const char* kKitchen = "ha:media_player.kitchen";

// Settings live in two places here. The routes look at the device's settings, while the service
// works with what configure() last gave it. Changing one does not change the other, and the tests
// use this to switch the module and the control permission separately.
class MusicRoutesTest : public testing::WebApiTest {
 protected:
  void SetUp() override {
    WebApiTest::SetUp();
    device.settings_.modules.music = true;
    device.settings_.music.players = {"media_player.kitchen"};
    device.settings_.music.discord_url = kHelper;
    device.settings_.music.discord_token = "stored-secret";
    // Set before configure(), so the service already has its transport when the first settings
    // arrive.
    service.transport = &transport;
    configure(true);
    device.music_service = &service;
  }

  // Only what the routes need: no source polls of their own.
  void configure(bool control) {
    MusicSettings settings;
    settings.enabled = true;
    settings.control = control;
    // Passes the device's clock and not the real time, so results do not depend on how fast the
    // test runs.
    service.apply_settings(settings, device.clock_ms);
  }

  // Delivers a player as a source would. The title, artist and volume are fixed because the tests
  // expect them: the volume of 40 is what makes a later request for 40 change nothing.
  void push(MusicState state, uint16_t capabilities = 0) {
    PlayerState player;
    player.id = kKitchen;
    player.name = "Kitchen";
    player.state = state;
    player.title = "Song";
    player.artist = "Band";
    player.volume = 40;
    player.capabilities = capabilities;
    service.push_player(player, nullptr, device.clock_ms);
  }

  // Declared before the service that points to it. Members are destroyed in reverse order, so the
  // transport outlives the service.
  testing::FakeHaTransport transport;
  MusicService service;
};

// The body holds a valid command, so the 501 from the control route cannot stem from bad input.
TEST_F(MusicRoutesTest, EveryRouteNeedsTheService) {
  device.music_service = nullptr;
  const std::pair<const char*, const char*> routes[] = {{"GET", "/api/music"},
                                                        {"GET", "/api/music/test"},
                                                        {"POST", "/api/music/test"},
                                                        {"POST", "/api/music/control"}};
  for (const auto& [method, path] : routes) {
    ApiResponse response = send(method, path, R"({"command":"next"})");
    EXPECT_EQ(response.status, 501) << path;
    EXPECT_EQ(response.body, R"({"error":"not_supported"})") << path;
  }
}

TEST_F(MusicRoutesTest, StatusWithNothingPlayingStillListsPlayers) {
  push(MusicState::Idle);  // a pushed player shows its source as linked
  ApiResponse response = send("GET", "/api/music");
  EXPECT_EQ(response.status, 200);
  // The stored token must not appear anywhere in the answer; the status tells only that one is
  // set, through "token_set".
  EXPECT_EQ(response.body.find("stored-secret"), std::string::npos);
  // An idle player is listed under "players" but does not become the active one, which stays null.
  // The helper's address comes from the device's settings, even while its link reads as "off".
  EXPECT_EQ(response.body,
            R"({"available":true,"enabled":true,"sources":{)"
            R"("ha":{"link":"ok","error":"","players":1},)"
            R"("discord":{"link":"off","error":"","url":"http://127.0.0.1:5005","token_set":true},)"
            R"("deezer":{"enabled":true,"lookups":0,"requests":0,"cached":0,"error":"",)"
            R"("paused":false}},)"
            R"("active":null,)"
            R"("players":[{"key":"ha:media_player.kitchen","name":"Kitchen","state":"idle",)"
            R"("title":"Song"}]})");
}

TEST_F(MusicRoutesTest, StatusShowsThePlayingTrackAndItsCommands) {
  push(MusicState::Playing, kCanVolumeSet | kCanPlayPause);
  Json answer = testing::doc(send("GET", "/api/music").body);
  EXPECT_EQ(answer["active"]["key"], kKitchen);
  EXPECT_EQ(answer["active"]["state"], "playing");
  // The order is that of the answer, not of the flags passed to push(). The play/pause capability
  // shows as "pause" because the track is playing.
  EXPECT_EQ(json_write(answer["active"]["can"]), R"(["pause","volume"])");
  EXPECT_EQ(answer["active"]["cover"], false);

  // The lookup counts as off whenever the module is, whatever its own switch.
  device.settings_.modules.music = false;
  // Only the device's setting has changed; the service still runs with its own settings switched
  // on. The status must follow the device.
  answer = testing::doc(send("GET", "/api/music").body);
  EXPECT_EQ(answer["enabled"], false);
  EXPECT_EQ(answer["sources"]["deezer"]["enabled"], false);
}

// The cases share one service and run in order, so a volume set by one row is the starting point
// of the next. Rows without a key address the player that is playing.
TEST_F(MusicRoutesTest, ControlAnswers) {
  push(MusicState::Playing);
  struct Case {
    const char* body;
    int status;
    const char* answer;
  };
  // 101 is out of range while an absent volume is "missing". Volume 40 is what the player already
  // has, so the result is "nothing", still with status 200. A null volume beside "next" does no
  // harm, and an unknown key is a 404 even though another player is active.
  const Case cases[] = {
      {"", 400, R"({"error":"invalid_json"})"},
      {"[1]", 400, R"({"error":"invalid_json"})"},
      {R"({"command":"louder"})", 400, R"({"error":"invalid","field":"command","reason":"range"})"},
      {R"({"command":"volume_set","volume":101})", 400,
       R"({"error":"invalid","field":"volume","reason":"range"})"},
      {R"({"command":"volume_set"})", 400,
       R"({"error":"invalid","field":"volume","reason":"missing"})"},
      {R"({"command":"volume_set","volume":40})", 200, R"({"ok":true,"result":"nothing"})"},
      {R"({"command":"next","volume":null})", 200, R"({"ok":true,"result":"ok"})"},
      {R"({"command":"next","key":"ha:media_player.hall"})", 404,
       R"({"ok":false,"result":"no_player"})"},
      {R"({"command":"volume_set","volume":55,"key":"ha:media_player.kitchen"})", 200,
       R"({"ok":true,"result":"ok"})"},
  };
  for (const Case& c : cases) {
    ApiResponse response = send("POST", "/api/music/control", c.body);
    EXPECT_EQ(response.status, c.status) << c.body;
    EXPECT_EQ(response.body, c.answer) << c.body;
  }
  // The last row asked for 55. The service shows it at once, before any source has reported the
  // new volume.
  EXPECT_EQ(service.now_playing.volume, 55);
}

// Two separate refusals: without the control permission the answer is a 403 with a result, and
// with the module off it is a 409 that names the setting.
TEST_F(MusicRoutesTest, ControlRefusedWhenSwitchedOff) {
  push(MusicState::Playing);
  configure(false);
  ApiResponse response = send("POST", "/api/music/control", R"({"command":"next"})");
  EXPECT_EQ(response.status, 403);
  EXPECT_EQ(response.body, R"({"ok":false,"result":"not_allowed"})");

  device.settings_.modules.music = false;
  // The body is not JSON, yet the answer is "module_off", so the module is checked before the body
  // is read. Control is still forbidden from above, and the 409 comes ahead of that too.
  response = send("POST", "/api/music/control", "not even json");
  EXPECT_EQ(response.status, 409);
  EXPECT_EQ(response.body, R"({"error":"module_off","field":"modules.music"})");
}

// The stored token may go only to the stored address. A body naming another host or port has to
// bring its own token, or the test ends without a request.
TEST_F(MusicRoutesTest, TestSendsTheStoredTokenOnlyToTheStoredHelper) {
  EXPECT_EQ(send("GET", "/api/music/test").body, R"({"started":false,"done":false,"ok":false})");

  struct Case {
    const char* body;
    const char* token;  // null: refused before anything is sent
  };
  // An empty or unreadable body means "test what is stored". A trailing slash still counts as the
  // same address, but port 5006 in place of 5005 does not. A token in the body wins over the
  // stored one, also for the stored address.
  const Case cases[] = {
      {"", "stored-secret"},
      {"not json", "stored-secret"},
      {R"({"url":"http://127.0.0.1:5005/"})", "stored-secret"},
      {R"({"token":"fresh"})", "fresh"},
      {R"({"url":"http://elsewhere.example:5005"})", nullptr},
      {R"({"url":"http://127.0.0.1:5006"})", nullptr},
      {R"({"url":"http://elsewhere.example:5005","token":"own"})", "own"},
  };
  for (const Case& c : cases) {
    // Drops the requests of earlier rows, so that a count of 1 and index 0 below refer to this
    // row.
    transport.started.clear();
    ApiResponse response = send("POST", "/api/music/test", c.body);
    EXPECT_EQ(response.status, 200) << c.body;
    // Lets the service do its pending work before the transport is inspected.
    service.update(device.clock_ms);
    if (c.token == nullptr) {
      // A refused test is reported as started and done in the same answer. Its HTTP status is 0
      // because no server was asked.
      EXPECT_EQ(response.body,
                R"({"started":true,"done":true,"ok":false,"http_status":0,"error":"no_token"})")
          << c.body;
      EXPECT_TRUE(transport.started.empty()) << c.body;
      continue;
    }
    EXPECT_EQ(response.body, R"({"started":true,"done":false,"ok":false})") << c.body;
    ASSERT_EQ(transport.started.size(), 1u) << c.body;
    EXPECT_EQ(transport.started[0].token, c.token) << c.body;
    // Ends the request of this row, so the next one does not meet a test still under way. The
    // update below lets the service take the answer in.
    transport.answer(200, R"({"version":1,"players":[]})");
    service.update(device.clock_ms);
  }
  // This is the result of the last row. It stays readable after the test has ended, and the 0
  // players come from the helper's empty list.
  EXPECT_EQ(send("GET", "/api/music/test").body,
            R"({"started":true,"done":true,"ok":true,"http_status":200,"error":"","players":0})");
}

// The address is still stored, but with no token in the settings or the body there is nothing to
// log in with. The answer is final without a call to update().
TEST_F(MusicRoutesTest, TestWithoutAStoredTokenEndsAtOnce) {
  device.settings_.music.discord_token.clear();
  EXPECT_EQ(send("POST", "/api/music/test").body,
            R"({"started":true,"done":true,"ok":false,"http_status":0,"error":"no_token"})");
}

}  // namespace
}  // namespace vormelind
