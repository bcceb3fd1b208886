// Both providers against small servers on 127.0.0.1, over the real music
// transport: what goes over the wire and what comes back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/json.h"
#include "music/cover_image.h"
#include "music/discord_music_provider.h"
#include "music/ha_music_provider.h"
#include "platform/transports.h"
#include "test_images.h"
#include "tests/platform/test_http_server.h"

namespace vormelind {
namespace {

using sim::testing::TestHttpServer;

constexpr const char* kKitchen = "media_player.kitchen";
// The proxy route below answers only when token is abc, so the query has to reach the server
// intact for the cover to load.
constexpr const char* kCoverPath = "/api/media_player_proxy/media_player.kitchen?token=abc&cache=1";

// Turns the start-and-poll transport into one blocking call. poll returns false until the answer
// is in, and after 20 seconds of real time the test is marked as failed and an empty result is
// returned instead of hanging.
HaHttpResult run(const HaHttpRequest& request) {
  HaTransport& transport = sim::music_transport();
  HaHttpResult result;
  EXPECT_TRUE(transport.start(request));
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!transport.poll(result)) {
    if (std::chrono::steady_clock::now() > give_up) {
      ADD_FAILURE() << "no answer";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return result;
}

// One turn of the music service: the provider's next request, run, answered.
bool turn(MusicProvider& provider, uint32_t now_ms) {
  // The method and size limit are set before the provider sees the request, which lets it replace
  // them; a queued command goes out as POST.
  HaHttpRequest request;
  request.method = "GET";
  request.max_bytes = kMusicAnswerMaxBytes;
  // False means that nothing is due at now_ms. The tests use this to check waiting times without
  // sleeping.
  if (!provider.build_request(now_ms, request)) return false;
  // The answer is handed over with the same now_ms as the request, so as far as the provider can
  // tell the network took no time.
  provider.on_response(run(request), now_ms, 0);
  return true;
}

bool bearer_is(const httplib::Request& request, const std::string& token) {
  return request.get_header_value("Authorization") == "Bearer " + token;
}

// Red with a blue right half. The two colours are what the later check for a count of 2 relies on.
testing::Picture cover_picture() {
  testing::Picture picture(120, 120, 0xFF0000);
  picture.fill(60, 0, 60, 120, 0x0000FF);
  return picture;
}

// Follows one provider through reading two players, sending a command, loading a cover and losing
// its token. Times are plain numbers passed to turn, so only the network part takes real time.
TEST(MusicProvidersEndToEnd, HomeAssistantMediaPlayer) {
  TestHttpServer server;
  const std::string png = testing::encode_png(cover_picture());
  // The route matches any entity, but only the kitchen player exists; the garden player gets a
  // 404, which stands for an entity Home Assistant does not know.
  server.server().Get(R"(/api/states/(.+))",
                      [](const httplib::Request& request, httplib::Response& response) {
                        if (!bearer_is(request, "tok")) {
                          response.status = 401;
                          return;
                        }
                        if (request.matches[1] != kKitchen) {
                          response.status = 404;
                          return;
                        }
                        Json state = {{"entity_id", kKitchen},
                                      {"state", "playing"},
                                      {"attributes",
                                       {{"friendly_name", "Kitchen"},
                                        {"media_title", "Song"},
                                        {"media_artist", "Band"},
                                        {"volume_level", 0.3},
                                        {"supported_features", 1 | 4 | 32},
                                        {"entity_picture", kCoverPath}}}};
                        response.set_content(json_write(state), "application/json");
                      });
  server.server().Post("/api/services/media_player/volume_set",
                       [](const httplib::Request&, httplib::Response& response) {
                         response.set_content("[]", "application/json");
                       });
  server.server().Get("/api/media_player_proxy/media_player.kitchen",
                      [&png](const httplib::Request& request, httplib::Response& response) {
                        // The proxy checks the token in the address and not the Authorization
                        // header.
                        if (request.get_param_value("token") != "abc") {
                          response.status = 403;
                          return;
                        }
                        response.set_content(png, "image/png");
                      });
  ASSERT_TRUE(server.start());

  HaMusicProvider provider;
  // The configured address already ends in /api, yet the path expected below is /api/states/...
  // with a single /api.
  HaMusicConfig config{true, server.url("/api"), "tok", {kKitchen, "media_player.garden"}, true};
  provider.configure(config, 0);
  ASSERT_TRUE(turn(provider, 0));
  EXPECT_EQ(server.seen().path, "/api/states/media_player.kitchen");
  EXPECT_EQ(server.seen().authorization, "Bearer tok");
  EXPECT_EQ(server.seen().accept, "application/json");
  // Each player needs a turn of its own. After the second one nothing more is due at time 0.
  ASSERT_TRUE(turn(provider, 0));
  EXPECT_FALSE(turn(provider, 0));
  // The 404 for the garden player concerns that player alone: the link stays Ok, and the player is
  // listed as Off under its entity id.
  EXPECT_EQ(provider.link_state(), MusicProviderState::Ok);
  ASSERT_EQ(provider.players().size(), 2u);
  // This reference into the provider's list is used again for the cover request after the command,
  // so the list must not be rebuilt in between.
  const PlayerState& kitchen = provider.players()[0];
  EXPECT_EQ(kitchen.name, "Kitchen");
  EXPECT_EQ(kitchen.state, MusicState::Playing);
  EXPECT_EQ(kitchen.title, "Song");
  EXPECT_EQ(kitchen.volume, 30);
  EXPECT_EQ(provider.players()[1].name, "media_player.garden");
  EXPECT_EQ(provider.players()[1].state, MusicState::Off);

  bool nothing = false;
  // control only queues the command; the POST leaves with the next turn. The volume is given in
  // percent, so 45 is sent as 0.45.
  ASSERT_TRUE(
      provider.control("ha:media_player.kitchen", MusicCommand::VolumeSet, 45, 100, nothing));
  ASSERT_TRUE(turn(provider, 100));
  TestHttpServer::Seen seen = server.seen();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.path, "/api/services/media_player/volume_set");
  EXPECT_EQ(seen.content_type, "application/json");
  EXPECT_EQ(seen.body, R"({"entity_id":"media_player.kitchen","volume_level":0.45})");
  EXPECT_EQ(provider.last_error(), "");

  HaHttpRequest cover;
  // Covers do not pass through turn: the provider only builds the request, and the caller runs it
  // and reads the body.
  ASSERT_TRUE(provider.build_cover_request(kitchen, cover));
  HaHttpResult result = run(cover);
  EXPECT_EQ(server.seen().accept, "image/jpeg, image/png");
  ASSERT_EQ(result.status, 200) << result.error;
  CoverImage from_blob;
  // The body is no longer the PNG that the server sent but a packed cover, which is why read_cover
  // opens it and not decode_cover.
  ASSERT_TRUE(read_cover(result.body, from_blob));
  CoverImage direct;
  // Decoding the same PNG bytes in memory gives the reference; the cover that came over the wire
  // must be equal to it.
  ASSERT_TRUE(
      decode_cover(reinterpret_cast<const uint8_t*>(png.data()), png.size(), direct, nullptr));
  EXPECT_EQ(from_blob, direct);
  EXPECT_EQ(from_blob.count, 2);

  // A token Home Assistant refuses.
  config.token = "wrong";
  // The new settings make a read due at once. After the 401 the provider holds back, so a second
  // turn at the same time sends nothing.
  provider.configure(config, 200);
  ASSERT_TRUE(turn(provider, 200));
  EXPECT_EQ(provider.link_state(), MusicProviderState::Unauthorized);
  EXPECT_EQ(provider.last_error(), "unauthorized");
  EXPECT_FALSE(turn(provider, 200));
}

TEST(MusicProvidersEndToEnd, HomeAssistantUnreachable) {
  HaMusicProvider provider;
  // The port has no listener, so the connection itself fails. That is reported as unreachable with
  // the step that failed, not as an HTTP error.
  const std::string url = "http://127.0.0.1:" + std::to_string(sim::testing::closed_port());
  provider.configure({true, url, "tok", {kKitchen}, true}, 0);
  ASSERT_TRUE(turn(provider, 0));
  EXPECT_EQ(provider.link_state(), MusicProviderState::Unreachable);
  EXPECT_EQ(provider.last_error(), "unreachable:connect");
}

class DiscordHelper {
 public:
  enum class Mode { Normal, Disabled, Busy };

  DiscordHelper() {
    httplib::Server& http = server.server();
    http.Get("/api/vormelind/v1/now-playing", [this](const httplib::Request& request,
                                                     httplib::Response& response) {
      // The token is checked before the mode, so a wrong one gives 401 even when the helper is
      // disabled.
      if (!bearer_is(request, "secret")) {
        response.status = 401;
        return;
      }
      // Busy is not handled here: a busy helper refuses commands with 409 but still lists its
      // players.
      if (mode == Mode::Disabled) {
        response.status = 404;
        return;
      }
      // The thumbnail is a WebP address on purpose. The provider is expected to turn it into the
      // hqdefault.jpg address of the same video id.
      Json doc = {{"version", 1},
                  {"players",
                   {{{"id", "42"},
                     {"guild", "Home"},
                     {"channel", "Lounge"},
                     {"state", "playing"},
                     {"title", "Song"},
                     {"genre", "rock"},
                     {"volume", 40},
                     {"thumbnail", "https://i.ytimg.com/vi_webp/abc_DEF-123/maxresdefault.webp"},
                     {"can", {"pause", "resume", "skip", "volume"}}}}}};
      response.set_content(json_write(doc), "application/json");
    });
    http.Post("/api/vormelind/v1/control",
              [this](const httplib::Request& request, httplib::Response& response) {
                if (!bearer_is(request, "secret")) {
                  response.status = 401;
                } else if (mode == Mode::Disabled) {
                  response.status = 404;
                } else if (mode == Mode::Busy) {
                  response.status = 409;
                } else {
                  response.set_content(R"({"ok":true})", "application/json");
                }
              });
  }

  std::string url() const { return server.url(""); }

  TestHttpServer server;
  // Atomic because the test writes it while the server's handlers read it on another thread.
  std::atomic<Mode> mode{Mode::Normal};
};

// The steps build on each other: the times passed to turn only grow, and each waiting time counts
// from an earlier step.
TEST(MusicProvidersEndToEnd, DiscordHelper) {
  DiscordHelper helper;
  ASSERT_TRUE(helper.server.start());
  DiscordMusicProvider provider;

  // The first read is refused with 401. Configuring again with the right token at 1000 makes a new
  // read due at once.
  provider.configure({true, helper.url(), "wrong", true}, 0);
  ASSERT_TRUE(turn(provider, 0));
  EXPECT_EQ(provider.link_state(), MusicProviderState::Unauthorized);

  provider.configure({true, helper.url(), "secret", true}, 1000);
  ASSERT_TRUE(turn(provider, 1000));
  EXPECT_EQ(helper.server.seen().authorization, "Bearer secret");
  EXPECT_EQ(provider.link_state(), MusicProviderState::Ok);
  ASSERT_EQ(provider.players().size(), 1u);
  const PlayerState& player = provider.players()[0];
  EXPECT_EQ(player.id, "discord:42");
  // The name joins guild and channel with a middle dot, written here as its two UTF-8 bytes.
  EXPECT_EQ(player.name, "Home \xC2\xB7 Lounge");
  EXPECT_EQ(player.genre, "rock");
  EXPECT_EQ(player.cover_url, "https://i.ytimg.com/vi/abc_DEF-123/hqdefault.jpg");

  bool nothing = false;
  // The helper takes a target volume and not a step, so VolumeUp is worked out from the last known
  // 40 and sent as 50.
  ASSERT_TRUE(provider.control("discord:42", MusicCommand::VolumeUp, -1, 1100, nothing));
  ASSERT_TRUE(turn(provider, 1100));
  TestHttpServer::Seen seen = helper.server.seen();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.path, "/api/vormelind/v1/control");
  EXPECT_EQ(seen.content_type, "application/json");
  EXPECT_EQ(seen.body, R"({"id":"42","action":"volume","volume":50})");
  // The command went out at 1100 and the players are read again 700 ms later: nothing is due at
  // 1799, and the read comes at 1800.
  EXPECT_FALSE(turn(provider, 1799));
  ASSERT_TRUE(turn(provider, 1800));

  // Busy: the command is refused without an error and the players are read at once.
  helper.mode = DiscordHelper::Mode::Busy;
  ASSERT_TRUE(provider.control("discord:42", MusicCommand::Next, -1, 2000, nothing));
  ASSERT_TRUE(turn(provider, 2000));
  EXPECT_EQ(provider.last_error(), "");
  // After the refusal the read follows at the same 2000, without the 700 ms wait, so that the
  // players shown match the helper again.
  ASSERT_TRUE(turn(provider, 2000));
  EXPECT_EQ(helper.server.seen().path, "/api/vormelind/v1/now-playing");

  // Switched off: disabled for five minutes, players gone.
  helper.mode = DiscordHelper::Mode::Disabled;
  ASSERT_TRUE(turn(provider, 6000));
  EXPECT_EQ(provider.link_state(), MusicProviderState::Disabled);
  EXPECT_EQ(provider.last_error(), "disabled");
  EXPECT_TRUE(provider.players().empty());
  // The 404 at 6000 stops requests for 300000 ms: one millisecond earlier nothing is sent, and at
  // 306000 the helper is asked again.
  EXPECT_FALSE(turn(provider, 6000 + 299999));
  helper.mode = DiscordHelper::Mode::Normal;
  ASSERT_TRUE(turn(provider, 6000 + 300000));
  EXPECT_EQ(provider.link_state(), MusicProviderState::Ok);

  // The settings page's connection test, with a wrong and the right token.
  provider.start_test(helper.url(), "wrong");
  // The test request uses the address and token given to start_test, and its outcome lands in
  // test_state. It takes the very next turn, although the last read was long ago at 306000.
  ASSERT_TRUE(turn(provider, 400000));
  EXPECT_EQ(provider.test_state().error, "unauthorized");
  EXPECT_EQ(provider.test_state().http_status, 401);
  provider.start_test(helper.url(), "secret");
  ASSERT_TRUE(turn(provider, 400000));
  EXPECT_TRUE(provider.test_state().ok);
  EXPECT_EQ(provider.test_state().players, 1);
}

}  // namespace
}  // namespace vormelind
