/*
 * Checks how player state becomes JSON for the web API, how a control request is parsed, and which
 * HTTP status a command's result gets. The functions are called directly, without a device or a
 * request object. JSON is compared as written text or as a list of keys, so a changed member order
 * fails as well as a changed value.
 */
#include "webapi/music_api.h"

#include <gtest/gtest.h>

#include <string>

#include "core/json.h"

namespace vormelind {
namespace {

TEST(MusicApiTest, CanListsCommandsInTheirOrder) {
  EXPECT_EQ(json_write(player_capability_words(kCanPlayPause)), R"(["pause"])");
  // The flags are given in another order than the expected words: the output order is fixed and
  // does not follow the caller.
  EXPECT_EQ(json_write(player_capability_words(kCanVolumeStep | kCanNext | kCanPlayPause)),
            R"(["pause","next","volume"])");
  // The step flag above and the set flag in the next test each give "volume"; with all five low
  // bits set the word still appears once.
  EXPECT_EQ(json_write(player_capability_words(0x1f)), R"(["pause","next","previous","volume"])");
  EXPECT_EQ(json_write(player_capability_words(0)), "[]");
}

TEST(MusicApiTest, ActivePlayerShowsTrackStyleAndPosition) {
  PlayerState player;
  player.id = "ha:media_player.kitchen";
  player.name = "Kitchen";
  player.state = MusicState::Playing;
  player.title = "Song";
  player.artist = "Band";
  player.genre = "Heavy Metal";
  player.genre_source = GenreSource::Source;
  player.duration_s = 200;
  player.position_s = 10;
  player.position_at_ms = 1000;
  player.volume = 40;
  player.capabilities = kCanPlayPause | kCanVolumeSet;
  // The position was 10 s at 1000 ms and is asked for at 6000 ms, so a playing track has moved on
  // to 10 + (6000 - 1000) / 1000 = 15 s.
  Json active = active_player_object(player, 6000, true);
  std::vector<std::string> keys;
  for (auto it = active.begin(); it != active.end(); ++it) keys.push_back(it.key());
  // "album" is expected although the player has none set: the member is not dropped when its value
  // is empty.
  EXPECT_EQ(keys, (std::vector<std::string>{"key", "name", "state", "title", "artist", "album",
                                            "genre", "genre_source", "style", "duration_s",
                                            "position_s", "volume", "can", "cover"}));
  EXPECT_EQ(active["state"], "playing");
  EXPECT_EQ(active["style"], "metal");
  EXPECT_EQ(active["position_s"], 15);
  EXPECT_EQ(json_write(active["can"]), R"(["pause","volume"])");
  EXPECT_EQ(json_write(player_list_entry(player)),
            R"({"key":"ha:media_player.kitchen","name":"Kitchen","state":"playing",)"
            R"("title":"Song"})");
}

TEST(MusicApiTest, ControlBodyIsCheckedCommandFirst) {
  // A bad command is reported before a bad volume: {"volume":500} names "command". A volume that
  // is absent or null is "missing" for volume_set but accepted for next.
  const struct {
    const char* body;
    bool ok;
    const char* field;
    const char* reason;
    int32_t volume;
  } cases[] = {
      {"[]", false, "", "invalid_json", -1},
      {"", false, "", "invalid_json", -1},
      {R"({"volume":500})", false, "command", "range", -1},
      {R"({"command":7})", false, "command", "range", -1},
      {R"({"command":"louder"})", false, "command", "range", -1},
      {R"({"command":"next\u0000x"})", false, "command", "range", -1},
      {R"({"command":"volume_set","volume":101})", false, "volume", "range", -1},
      {R"({"command":"volume_set","volume":-1})", false, "volume", "range", -1},
      {R"({"command":"volume_set","volume":50.5})", false, "volume", "range", -1},
      {R"({"command":"volume_set","volume":"50"})", false, "volume", "range", -1},
      {R"({"command":"volume_set"})", false, "volume", "missing", -1},
      {R"({"command":"volume_set","volume":null})", false, "volume", "missing", -1},
      {R"({"command":"next","volume":null})", true, "", "", -1},
      {R"({"command":"volume_set","volume":0})", true, "", "", 0},
      {R"({"command":"volume_set","volume":100,"key":"discord:1"})", true, "", "", 100},
  };
  for (const auto& c : cases) {
    Json root;
    MusicCommand command = MusicCommand::PlayPause;
    // -7 occurs in no row, so the expected -1 after "next" proves that the function itself wrote
    // the value for "no volume".
    int32_t volume = -7;
    FieldError error;
    EXPECT_EQ(check_music_control(c.body, root, command, volume, error), c.ok) << c.body;
    // The volume column counts for accepted bodies only; after a refusal the volume is not looked
    // at.
    if (c.ok) {
      EXPECT_EQ(volume, c.volume) << c.body;
    } else {
      EXPECT_EQ(error.field, c.field) << c.body;
      EXPECT_EQ(error.reason, c.reason) << c.body;
    }
  }
}

TEST(MusicApiTest, ResultsHaveTheirStatus) {
  EXPECT_EQ(music_result_status(MusicResult::Ok), 200);
  EXPECT_EQ(music_result_status(MusicResult::Nothing), 200);
  EXPECT_EQ(music_result_status(MusicResult::NoPlayer), 404);
  EXPECT_EQ(music_result_status(MusicResult::NotAllowed), 403);
  EXPECT_EQ(music_result_status(MusicResult::Unsupported), 409);
  EXPECT_EQ(music_result_status(MusicResult::Busy), 409);
}

}  // namespace
}  // namespace vormelind
