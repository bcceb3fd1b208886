/*
 * Pins down how a Home Assistant state document becomes a PlayerState, and checks the two helpers
 * that handle its timestamps and cover paths. The media player cases build a Json document with
 * state_object or playing_at, and parse turns it into text, runs parse_media_player over it and
 * hands back the result. Cases that must be refused call parse_media_player directly, because
 * parse itself expects success. Two clocks are in play: kNow is the caller's own millisecond
 * counter, while kNoonMs is the wall clock that position stamps are compared with. Both are fixed,
 * so no result depends on when the tests run.
 */
#include "music/media_player_reader.h"

#include <gtest/gtest.h>

#include "core/civil_date.h"
#include "core/json.h"

namespace vormelind {
namespace {

// Expected back unchanged in changed_at_ms and position_at_ms. It is far from kNoonMs, so mixing
// up the two clocks would show.
constexpr uint32_t kNow = 50000;
constexpr const char* kCoverPath = "/api/media_player_proxy/media_player.kitchen?cache=1";
// 2024-03-01T12:00:00Z in Unix ms.
const int64_t kNoonMs = int64_t{days_from_civil(2024, 3, 1)} * 86400000 + 12 * 3600000;

// The entity id is fixed because parse compares against it; attributes is taken by value and moved
// into the document.
Json state_object(const std::string& state, Json attributes) {
  Json doc = Json::object();
  doc["entity_id"] = "media_player.kitchen";
  doc["state"] = state;
  doc["attributes"] = std::move(attributes);
  return doc;
}

// The document goes through json_write first, so the reader sees real JSON text. A refusal is a
// non-fatal failure that prints the document, and the caller then goes on with whatever out holds.
PlayerState parse(const Json& doc, int64_t wall_clock_ms = kNoonMs) {
  PlayerState out;
  std::string entity;
  EXPECT_TRUE(parse_media_player(json_write(doc), kNow, wall_clock_ms, out, entity))
      << json_write(doc);
  EXPECT_EQ(entity, "media_player.kitchen");
  return out;
}

// The position is the one that held at updated_at, not the one at the time of reading; the reader
// has to add the time since then.
Json playing_at(double position, double duration, const std::string& updated_at) {
  return state_object("playing", {{"media_position", position},
                                  {"media_duration", duration},
                                  {"media_position_updated_at", updated_at}});
}

TEST(MediaPlayerReader, ReadsAPlayingPlayer) {
  PlayerState p = parse(state_object("playing", {{"friendly_name", "Küche"},
                                                 {"media_title", "Song"},
                                                 {"media_artist", "Band"},
                                                 {"media_album_name", "Album"},
                                                 {"media_playlist", "Mix"},
                                                 {"media_duration", 215.5},
                                                 {"volume_level", 0.456},
                                                 {"is_volume_muted", true},
                                                 {"supported_features", 17461},
                                                 {"entity_picture", kCoverPath},
                                                 {"unrelated", {{"deep", {1, 2, 3}}}}}));
  EXPECT_EQ(p.id, "ha:media_player.kitchen");
  EXPECT_EQ(p.name, "Küche");
  EXPECT_EQ(p.state, MusicState::Playing);
  EXPECT_EQ(p.title, "Song");
  EXPECT_EQ(p.artist, "Band");
  EXPECT_EQ(p.album, "Album");
  EXPECT_EQ(p.playlist, "Mix");
  // 215.5 is rounded to the nearest second, here up to 216.
  EXPECT_EQ(p.duration_s, 216);
  // The document has no media_position, so the position is unknown (-1) even though the player is
  // playing and its duration is known.
  EXPECT_EQ(p.position_s, -1);
  // A level from 0 to 1 becomes a percentage: 0.456 * 100 = 45.6, rounded to 46.
  EXPECT_EQ(p.volume, 46);
  EXPECT_TRUE(p.muted);
  // 17461 is 16384 + 1024 + 32 + 16 + 4 + 1. The result has all five low bits set, one more than
  // the 15 that stands for a missing or unusable feature number.
  EXPECT_EQ(p.capabilities, 31);
  EXPECT_EQ(p.cover_url, kCoverPath);
  EXPECT_EQ(p.changed_at_ms, kNow);
  EXPECT_EQ(p.genre_source, GenreSource::None);
}

// A playing position is moved forward by the wall clock time since its stamp: 100 s stamped at
// 11:59:50 and read at 12:00:00 gives 110. Where the stamp or the clock cannot be used, the
// position is reported as it was sent.
TEST(MediaPlayerReader, PositionFollowsItsStamp) {
  struct Case {
    Json doc;
    int64_t wall_clock_ms;
    int32_t expected;
  };
  // With 9.5 s elapsed, 109.5 is cut to 109, not rounded as a duration is. The seven-hour-old
  // stamp is ignored rather than applied and capped, since capping would give 200 and not 100. 100
  // + 10 is held at the duration 105, a wall clock of 0 means no time is known, -4 becomes 0, and
  // 1e300 stops at INT32_MAX because a duration of 0 sets no cap. A paused player does not
  // advance, and a position sent as text counts as absent.
  const Case cases[] = {
      {playing_at(100, 200, "2024-03-01T11:59:50+00:00"), kNoonMs, 110},
      {playing_at(100, 200, "2024-03-01T11:59:50.500Z"), kNoonMs, 109},
      {playing_at(100, 200, "2024-03-01T05:00:00Z"), kNoonMs, 100},  // seven hours old
      {playing_at(100, 200, "2024-03-01T12:00:10Z"), kNoonMs, 100},  // in the future
      {playing_at(100, 105, "2024-03-01T11:59:50Z"), kNoonMs, 105},
      {playing_at(100, 200, "2024-03-01T11:59:50Z"), 0, 100},
      {playing_at(100, 200, "yesterday"), kNoonMs, 100},
      {playing_at(-4, 200, "2024-03-01T12:00:00Z"), kNoonMs, 0},
      {playing_at(1e300, 0, "2024-03-01T12:00:00Z"), kNoonMs, INT32_MAX},
      {state_object("paused", {{"media_position", 100},
                               {"media_position_updated_at", "2024-03-01T11:59:50Z"}}),
       kNoonMs, 100},
      {state_object("playing", {{"media_position", "100"}}), kNoonMs, -1},
  };
  for (const Case& c : cases) {
    PlayerState p = parse(c.doc, c.wall_clock_ms);
    EXPECT_EQ(p.position_s, c.expected) << json_write(c.doc);
    // The reported position belongs to kNow on the caller's counter, whether or not it was moved
    // forward. An unknown position has no such promise, so it is skipped.
    if (c.expected >= 0) {
      EXPECT_EQ(p.position_at_ms, kNow);
    }
  }
}

// Each row sets a single attribute, so the other columns show what a missing value gives: -1 for
// duration and volume, 15 for capabilities.
TEST(MediaPlayerReader, NumbersAndFeatures) {
  struct Case {
    const char* key;
    Json value;
    int32_t duration_s, volume, capabilities;
  };
  // A duration must be above 0 and below one day: 86399.4 gives 86399, while 86400 is dropped.
  // Volumes are clamped, so 1.7 gives 100 and -0.2 gives 0, and 0.004 rounds down to 0. A feature
  // number that is fractional, text or too large for a signed 32-bit integer falls back to 15. An
  // explicit 0 is a real answer and gives 0, and so does -1.
  const Case cases[] = {
      {"media_duration", 86400, -1, -1, 15},
      {"media_duration", 0, -1, -1, 15},
      {"media_duration", 215.5, 216, -1, 15},
      {"media_duration", 86399.4, 86399, -1, 15},
      {"volume_level", 0.004, -1, 0, 15},
      {"volume_level", 1.7, -1, 100, 15},
      {"volume_level", -0.2, -1, 0, 15},
      {"volume_level", 1, -1, 100, 15},
      {"volume_level", "0.5", -1, -1, 15},
      {"supported_features", 2.5, -1, -1, 15},
      {"supported_features", 3000000000u, -1, -1, 15},
      {"supported_features", "17461", -1, -1, 15},
      {"supported_features", 0, -1, -1, 0},
      {"supported_features", -1, -1, -1, 0},
      {"supported_features", 16384 | 32, -1, -1, 3},
      {"supported_features", 1024, -1, -1, 16},
  };
  for (const Case& c : cases) {
    // The state is paused because idle and off players lose their duration, which would hide the
    // duration rows.
    PlayerState p = parse(state_object("paused", {{c.key, c.value}}));
    EXPECT_EQ(p.duration_s, c.duration_s) << c.key << " " << json_write(c.value);
    EXPECT_EQ(p.volume, c.volume) << c.key << " " << json_write(c.value);
    EXPECT_EQ(p.capabilities, c.capabilities) << c.key << " " << json_write(c.value);
  }
  PlayerState written_as_float;
  std::string entity;
  // The body is written by hand to keep the .0 in the number. 17461.0 is not taken as an integer,
  // so the result is the fallback 15 and not the 31 that 17461 gives.
  ASSERT_TRUE(parse_media_player(
      R"({"entity_id":"media_player.kitchen","state":"on","attributes":{"supported_features":17461.0}})",
      kNow, 0, written_as_float, entity));
  EXPECT_EQ(written_as_float.capabilities, 15);

  // With no attributes object at all the document is still accepted: the name falls back to the
  // entity id and capabilities to 15.
  Json bare = Json::object();
  bare["entity_id"] = "media_player.kitchen";
  bare["state"] = "on";
  PlayerState p = parse(bare);
  EXPECT_EQ(p.state, MusicState::Idle);
  EXPECT_EQ(p.name, "media_player.kitchen");
  EXPECT_EQ(p.capabilities, 15);
  EXPECT_FALSE(p.muted);
}

TEST(MediaPlayerReader, StatesAndWhatTheyKeep) {
  // The words are matched with their case, so "Playing" is unknown and ends as Off, as
  // "unavailable" does.
  const std::pair<const char*, MusicState> states[] = {
      {"playing", MusicState::Playing}, {"buffering", MusicState::Playing},
      {"paused", MusicState::Paused},   {"idle", MusicState::Idle},
      {"on", MusicState::Idle},         {"standby", MusicState::Idle},
      {"off", MusicState::Off},         {"unavailable", MusicState::Off},
      {"Playing", MusicState::Off},
  };
  // All attributes are present for each state, so a field that comes out empty was dropped because
  // of the state and not because it was missing.
  const Json media = {
      {"media_title", "Song"},       {"media_artist", "Band"},
      {"media_album_name", "Album"}, {"media_playlist", "Mix"},
      {"media_position", 12},        {"media_duration", 100},
      {"volume_level", 0.5},         {"is_volume_muted", true},
      {"supported_features", 1},     {"entity_picture_local", "/api/media_player_proxy/x"}};
  for (const auto& [word, state] : states) {
    PlayerState p = parse(state_object(word, media));
    EXPECT_EQ(p.state, state) << word;
    // Only playing and paused players keep their track, position, duration and cover. Volume, mute
    // and capabilities describe the player itself and survive in each state of the table.
    const bool media_kept = state == MusicState::Playing || state == MusicState::Paused;
    EXPECT_EQ(p.title, media_kept ? "Song" : "") << word;
    EXPECT_EQ(p.artist, media_kept ? "Band" : "") << word;
    EXPECT_EQ(p.album, media_kept ? "Album" : "") << word;
    EXPECT_EQ(p.playlist, media_kept ? "Mix" : "") << word;
    // There is no position stamp, so the playing rows stay at 12 as well instead of moving
    // forward.
    EXPECT_EQ(p.position_s, media_kept ? 12 : -1) << word;
    EXPECT_EQ(p.duration_s, media_kept ? 100 : -1) << word;
    EXPECT_EQ(p.cover_url, media_kept ? "/api/media_player_proxy/x" : "") << word;
    EXPECT_EQ(p.volume, 50) << word;
    EXPECT_TRUE(p.muted) << word;
    EXPECT_EQ(p.capabilities, kCanPlayPause) << word;
  }
}

// The title is taken from media_title, then media_channel, then app_name; an empty or non-text
// value passes on to the next one.
TEST(MediaPlayerReader, TextFallbacksAndCuts) {
  EXPECT_EQ(parse(state_object("playing", {{"media_channel", "Radio"}, {"app_name", "App"}})).title,
            "Radio");
  EXPECT_EQ(parse(state_object("playing", {{"media_title", ""}, {"app_name", "App"}})).title,
            "App");
  EXPECT_EQ(parse(state_object("playing",
                               {{"media_title", 5}, {"media_channel", 5}, {"app_name", "App"}}))
                .title,
            "App");
  EXPECT_EQ(parse(state_object("playing", {{"media_album_artist", "Various"}})).artist, "Various");
  // Unlike the title, an artist that is present but empty is kept. media_album_artist steps in
  // here only when media_artist is absent.
  EXPECT_EQ(
      parse(state_object("playing", {{"media_artist", ""}, {"media_album_artist", "Various"}}))
          .artist,
      "");
  EXPECT_EQ(parse(state_object("off", {{"friendly_name", 7}})).name, "media_player.kitchen");

  // Each ü takes two bytes in UTF-8, so this is 100 bytes long and runs over both limits, 96 for
  // titles and 48 for names.
  std::string umlauts;
  for (int i = 0; i < 50; ++i) umlauts += "ü";
  EXPECT_EQ(parse(state_object("playing", {{"media_title", umlauts}})).title.size(), 96u);
  // The leading "a" makes byte 96 the first half of an ü. The cut moves back to a whole character:
  // 1 + 47 * 2 = 95 bytes.
  EXPECT_EQ(parse(state_object("playing", {{"media_title", "a" + umlauts}})).title.size(), 95u);
  EXPECT_EQ(parse(state_object("playing", {{"friendly_name", umlauts}})).name.size(), 48u);
}

TEST(MediaPlayerReader, CoverPaths) {
  // Only paths below the media player proxy are kept. entity_picture_local wins over
  // entity_picture when it is text, even if its path is then refused: "/local/x.jpg" gives no
  // cover although the other attribute is usable. A value that is not text, such as 5, counts as
  // absent and lets entity_picture through.
  const std::pair<Json, std::string> cases[] = {
      {{{"entity_picture", "https://evil.example/cover.jpg"}}, ""},
      {{{"entity_picture", "/api/media_player_proxy/media_player.kitchen?cache=1"}},
       "/api/media_player_proxy/media_player.kitchen?cache=1"},
      {{{"entity_picture_local", "/api/media_player_proxy/a"},
        {"entity_picture", "/api/media_player_proxy/b"}},
       "/api/media_player_proxy/a"},
      {{{"entity_picture_local", 5}, {"entity_picture", "/api/media_player_proxy/b"}},
       "/api/media_player_proxy/b"},
      {{{"entity_picture_local", "/local/x.jpg"}, {"entity_picture", "/api/media_player_proxy/b"}},
       ""},
      {{{"entity_picture", "/api/media_player_proxy/../config"}}, ""},
  };
  for (const auto& [attributes, expected] : cases) {
    EXPECT_EQ(parse(state_object("playing", attributes)).cover_url, expected)
        << json_write(attributes);
  }
}

TEST(MediaPlayerReader, RefusedAnswersLeaveTheOutputAlone) {
  // Besides broken JSON and a document that is not an object, the reader refuses an entity of
  // another domain, an id with a capital letter, and an id or state that is missing or not text.
  const char* bodies[] = {
      "",
      "not json",
      "[1,2]",
      R"({"entity_id":"light.kitchen","state":"on"})",
      R"({"entity_id":"media_player.Kitchen","state":"on"})",
      R"({"entity_id":5,"state":"on"})",
      R"({"state":"on"})",
      R"({"entity_id":"media_player.kitchen","state":5})",
      R"({"entity_id":"media_player.kitchen"})",
  };
  for (const char* body : bodies) {
    PlayerState out;
    // Both outputs are filled beforehand, so a reader that wrote to them before finding the error
    // would be caught.
    out.title = "kept";
    std::string entity = "kept";
    EXPECT_FALSE(parse_media_player(body, kNow, kNoonMs, out, entity)) << body;
    EXPECT_EQ(out.title, "kept");
    EXPECT_EQ(entity, "kept");
  }
}

TEST(HaTimestamp, Forms) {
  const int64_t noon = kNoonMs;
  // The offset is subtracted to reach UTC: 12:00 at +01:00 is 11:00, and -0230 adds 9000000 ms.
  // Fractions are cut to milliseconds, so .123456 gives 123 and .5 gives 500. A text without a
  // zone is read as UTC, and times before 1970 are negative.
  const std::pair<const char*, int64_t> good[] = {
      {"2024-03-01T12:00:00.123456+01:00", noon - 3600000 + 123},
      {"2024-03-01 12:00:00", noon},
      {"2024-03-01T12:00:00Z", noon},
      {"2024-03-01T12:00:00z", noon},
      {"2024-03-01T12:00:00.5Z", noon + 500},
      {"2024-03-01T12:00:00-0230", noon + 9000000},
      {"2024-03-01T12:00:00+02", noon - 7200000},
      {"1969-12-31T23:59:59Z", -1000},
  };
  for (const auto& [text, expected] : good) {
    int64_t ms = 0;
    EXPECT_TRUE(parse_ha_timestamp(text, ms)) << text;
    EXPECT_EQ(ms, expected) << text;
  }
  // Fields must be in range and complete, and nothing may follow the zone. The last entry has the
  // same 20 characters as a valid stamp, so a check of the length alone would not refuse it.
  const char* bad[] = {
      "2024-03-01T12:00:00X",  "2024-13-01T00:00:00Z",  "2024-03-00T00:00:00Z",
      "2024-03-01T24:00:00Z",  "2024-03-01T12:60:00Z",  "2024-03-01T12:00",
      "2024-03-01T12:00:00.",  "2024-03-01T12:00:00+1", "2024-03-01T12:00:00+01:0",
      "2024-03-01T12:00:00Z ", "2024-03-01X12:00:00",   "24-03-01T12:00:00Zzz",
  };
  for (const char* text : bad) {
    // 7 is no result of any text here, so finding it again proves that a failed call left ms
    // alone.
    int64_t ms = 7;
    EXPECT_FALSE(parse_ha_timestamp(text, ms)) << text;
    EXPECT_EQ(ms, 7) << text;
  }
}

TEST(ProxyPath, Rule) {
  const std::string prefix = "/api/media_player_proxy/";
  EXPECT_TRUE(is_media_player_proxy_path(prefix + "media_player.kitchen?token=abc&cache=1"));
  EXPECT_TRUE(is_media_player_proxy_path(prefix + "m\xC3\xBC"));
  // The whole path may have at most 399 bytes. The prefix has 24, so 375 more are accepted and 376
  // are refused.
  EXPECT_TRUE(is_media_player_proxy_path(prefix + std::string(399 - prefix.size(), 'a')));
  EXPECT_FALSE(is_media_player_proxy_path(prefix + std::string(400 - prefix.size(), 'a')));
  EXPECT_FALSE(is_media_player_proxy_path(""));
  EXPECT_FALSE(is_media_player_proxy_path("/api/media_player_proxy"));
  EXPECT_FALSE(is_media_player_proxy_path("/api/states/media_player.kitchen"));
  EXPECT_FALSE(is_media_player_proxy_path("http://host/api/media_player_proxy/x"));
  // Each piece is placed between two letters, so ".." is refused anywhere and not only as a path
  // segment. Bytes above 0x7F pass, as the ü above shows, but 0x7F itself does not.
  for (const char* bad : {"..", "://", " ", "\"", "#", "\\", "\t", "\x7f", "\n"}) {
    // The first byte is printed as a number because several of these characters are invisible.
    EXPECT_FALSE(is_media_player_proxy_path(prefix + "a" + bad + "b")) << int(bad[0]);
  }
}

}  // namespace
}  // namespace vormelind
