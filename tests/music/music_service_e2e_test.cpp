// The music service against one small server on 127.0.0.1 playing Home
// Assistant, the Discord helper and Deezer, over the real music transport.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/json.h"
#include "music/music_service.h"
#include "platform/transports.h"
#include "test_images.h"
#include "tests/platform/test_http_server.h"

namespace vormelind {
namespace {

constexpr const char* kCover = "/api/media_player_proxy/media_player.kitchen?token=abc";

// Runs the whole service until the cover, the genre and both providers' players have arrived, each
// over its own chain of requests to the same server.
TEST(MusicServiceEndToEnd, CoverAndGenreForTheHomeAssistantPlayer) {
  sim::testing::TestHttpServer server;
  server.server().Get(R"(/api/states/(.+))", [](const httplib::Request&,
                                                httplib::Response& response) {
    // No genre is sent, so the service has to look one up from title and artist.
    Json attributes = {{"media_title", "Song"}, {"media_artist", "Band"},
                       {"entity_picture", kCover}};
    Json state = {{"entity_id", "media_player.kitchen"},
                  {"state", "playing"},
                  {"attributes", attributes}};
    response.set_content(json_write(state), "application/json");
  });
  const std::string png = testing::encode_png(testing::Picture(64, 64, 0x3366CC));
  server.server().Get("/api/media_player_proxy/media_player.kitchen",
                      [&png](const httplib::Request&, httplib::Response& response) {
                        response.set_content(png, "image/png");
                      });
  server.server().Get("/api/vormelind/v1/now-playing",
                      [](const httplib::Request&, httplib::Response& response) {
                        // Paused, so the playing Home Assistant player is the one chosen; this
                        // player is here to prove that the second provider is read as well.
                        Json player = {{"id", "9"}, {"state", "paused"}};
                        Json doc = {{"version", 1}, {"players", Json::array({player})}};
                        response.set_content(json_write(doc), "application/json");
                      });
  // First half of the genre lookup: the search gives album id 7, and the genre is then read from
  // /album/7.
  server.server().Get("/search", [](const httplib::Request&, httplib::Response& response) {
    Json track = {{"id", 1}, {"title", "Song"}, {"artist", {{"id", 1}, {"name", "Band"}}},
                  {"album", {{"id", 7}, {"title", "Record"}}}};
    response.set_content(json_write(Json{{"data", Json::array({track})}, {"total", 1}}),
                         "application/json");
  });
  server.server().Get("/album/7", [](const httplib::Request&, httplib::Response& response) {
    Json genres = Json::array({Json{{"id", 1}, {"name", "Metal"}}});
    response.set_content(json_write(Json{{"id", 7}, {"genres", {{"data", genres}}}}),
                         "application/json");
  });
  ASSERT_TRUE(server.start());

  MusicService service(&sim::music_transport());
  MusicSettings settings;
  settings.enabled = true;
  settings.ha_enabled = true;
  // All three base addresses point at this one server and end in a slash, so the services are told
  // apart by path alone.
  settings.ha_url = server.url("/");
  settings.ha_token = "tok";
  settings.players = {"media_player.kitchen"};
  settings.discord_enabled = true;
  settings.discord_url = server.url("/");
  settings.discord_token = "dc";
  settings.genre_lookup = true;
  settings.genre_base_url = server.url("/");
  uint32_t now = 1000;
  service.apply_settings(settings, now);

  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The three results arrive in no fixed order, so the loop waits for all of them together.
  while (service.current_cover() == nullptr ||
         service.now_playing.genre_source != GenreSource::Deezer || service.players().size() < 2) {
    // The limit is real time, so a stuck request fails the test after 20 seconds instead of
    // hanging it.
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "no cover, genre or players";
    // The service's clock gains 5 ms in each round while the thread sleeps about 1 ms, so waits
    // inside the service pass faster than real time.
    service.update(now += 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(service.now_playing.id, "ha:media_player.kitchen");
  // Metal appears only in the album answer, so finding it here proves that both lookup requests
  // were made.
  EXPECT_EQ(service.now_playing.genre, "Metal");
  EXPECT_GT(service.current_cover()->count, 0);
}

}  // namespace
}  // namespace vormelind
