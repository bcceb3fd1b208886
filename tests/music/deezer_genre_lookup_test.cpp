/*
 * Runs the genre lookup against a local HTTP server that plays Deezer, and checks the requests
 * sent, the genre found, the caching and the back-off. start() queues a track or answers from the
 * cache, and build_request() gives the next request when none is in flight and no pause is
 * running. The transport passes the body to the lookup, which is the request's sink, and
 * on_response() then chooses the next step or stores the outcome. Time is passed in as
 * milliseconds, so no test waits for a real delay. The server handler and the test share answers_
 * and targets_ under mutex_.
 */
#include "music/deezer_genre_lookup.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/json.h"
#include "platform/transports.h"
#include "tests/platform/fake_curl.h"
#include "tests/platform/test_http_server.h"

namespace vormelind {
namespace {

struct Answer {
  int status;
  std::string body;
};

// Entries of a track search or top-tracks answer: artist name and album id.
std::string tracks(std::initializer_list<std::pair<const char*, uint64_t>> entries) {
  Json data = Json::array();
  for (const auto& [artist, album] : entries) {
    // Titles, picture links and the artist's and track's own ids surround the two wanted values,
    // so a parser that took a name or id from the wrong level would send a wrong album request.
    data.push_back({{"id", 9000 + album},
                    {"title", "Some Track"},
                    {"artist", {{"id", 1}, {"name", artist}, {"picture", "https://x/p.jpg"}}},
                    {"album", {{"id", album}, {"title", "Some Album"}}}});
  }
  return json_write(Json{{"data", data}, {"total", data.size()}});
}

std::string artists(std::initializer_list<std::pair<const char*, uint64_t>> entries) {
  Json data = Json::array();
  for (const auto& [name, id] : entries)
    data.push_back({{"id", id}, {"name", name}, {"nb_fan", 12}});
  return json_write(Json{{"data", data}});
}

// The album's own id and title sit beside the genre list, and an empty argument list gives an
// album without genres.
std::string album(std::initializer_list<const char*> genres) {
  Json data = Json::array();
  for (const char* name : genres) data.push_back({{"id", 1}, {"name", name}, {"picture", "p"}});
  return json_write(Json{{"id", 1}, {"title", "Some Album"}, {"genres", {{"data", data}}}});
}

// Takes the artist and title as they should look after clean-up, so a test passes the short forms
// here and the raw ones to the lookup.
std::string track_search(const std::string& artist, const std::string& title) {
  return "/search?q=" + percent_encode("artist:\"" + artist + "\" track:\"" + title + "\"") +
         "&limit=5";
}
std::string free_search(const std::string& artist, const std::string& title) {
  return "/search?q=" + percent_encode(artist + " " + title) + "&limit=5";
}
std::string album_path(uint64_t id) { return "/album/" + std::to_string(id); }
std::string artist_search(const std::string& artist) {
  return "/search/artist?q=" + percent_encode(artist) + "&limit=5";
}
std::string top_tracks(uint64_t id) { return "/artist/" + std::to_string(id) + "/top?limit=5"; }

const std::string kEmptyList = R"({"data":[],"total":0})";

// A fake Deezer on 127.0.0.1, reached through the platform's music transport.
class DeezerLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One handler for each path. A target without a prepared answer gets a 404, which the lookup
    // treats as a failure with a back-off, so a forgotten answer shows up in the results.
    server_.server().Get(
        ".*", [this](const httplib::Request& request, httplib::Response& response) {
          std::lock_guard<std::mutex> lock(mutex_);
          // The target is kept as it was sent, still percent-encoded, so comparisons cover the
          // encoding too.
          targets_.push_back(request.target);
          const auto it = answers_.find(request.target);
          const Answer answer = it != answers_.end() ? it->second : Answer{404, "{}"};
          response.status = answer.status;
          response.set_content(answer.body, "application/json");
        });
    ASSERT_TRUE(server_.start());
    lookup_.set_base_url({true, server_.url("/")});
  }

  void answer(const std::string& target, const std::string& body, int status = 200) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[target] = {status, body};
  }
  std::vector<std::string> take_targets() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Empties the record as it returns it, so each check sees the requests made since the previous
    // one.
    return std::exchange(targets_, {});
  }

  // Sends every request the lookup builds at `now_ms`, one after another.
  void run(uint32_t now_ms) {
    HaHttpRequest request;
    // Ends when the lookup has nothing to send, either because the track is finished or because a
    // pause has begun. on_response() must come before the next call, since a request in flight
    // blocks the following one.
    while (lookup_.build_request(now_ms, request)) {
      EXPECT_EQ(request.sink, &lookup_);
      EXPECT_TRUE(request.option_flag);
      HaHttpResult result;
      ASSERT_TRUE(sim::music_transport().start(request));
      ASSERT_TRUE(sim::testing::wait_result(sim::music_transport(), result));
      lookup_.on_response(result, now_ms);
    }
  }

  // Queues the track, runs the lookup and gives what the cache then says.
  std::string look_up(const std::string& artist, const std::string& title, uint32_t now_ms = 1000) {
    // With true as the last argument an unknown track is queued; with false the cache is asked and
    // nothing is queued. The text (none) tells a genre that was never written from a cached empty
    // one.
    EXPECT_EQ(lookup_.start(artist, title, now_ms, nullptr, true), DeezerGenreLookup::kQueued);
    run(now_ms);
    std::string genre = "(none)";
    EXPECT_EQ(lookup_.start(artist, title, now_ms, &genre, false), DeezerGenreLookup::kCached);
    return genre;
  }

  sim::testing::TestHttpServer server_;
  std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::vector<std::string> targets_;
  DeezerGenreLookup lookup_;
};

using Targets = std::vector<std::string>;

TEST_F(DeezerLookupTest, ExactQueryOfTheFirstSearch) {
  // No answer is prepared, so the first search gets a 404 and the lookup stops there.
  lookup_.start("Echo/Vale", "N.O.W.", 0, nullptr, true);
  run(0);
  const Targets targets = take_targets();
  ASSERT_FALSE(targets.empty());
  EXPECT_EQ(targets[0], "/search?q=artist%3A%22Echo%2FVale%22%20track%3A%22N.O.W.%22&limit=5");

  // After the 404's back-off of 30 s.
  lookup_.start("Mira", "Say \"Hello\"", 30000, nullptr, true);
  run(30000);
  const Targets quoted = take_targets();
  ASSERT_FALSE(quoted.empty());
  // Quotes inside a title would end the quoted search term early, so each becomes a space; that is
  // why two spaces stand before Hello and one after it.
  EXPECT_EQ(quoted[0], track_search("Mira", "Say  Hello "));
}

TEST_F(DeezerLookupTest, TrackSearchThenAlbum) {
  answer(track_search("Nova Drift", "Night Drive"),
         tracks({{"Someone Else", 7}, {"Nova Drift", 101}}));
  answer(album_path(101), album({"Pop", "Metal"}));
  // The featured artist and the bracketed addition are removed before the search. The first hit
  // belongs to another artist and is passed over, and the genre is not simply the first one the
  // album lists.
  EXPECT_EQ(look_up("Nova Drift feat. Kai Lune", "Night Drive (Radio Edit)"), "Metal");
  EXPECT_EQ(take_targets(), (Targets{track_search("Nova Drift", "Night Drive"), album_path(101)}));
  EXPECT_EQ(lookup_.lookups_started(), 1u);
  EXPECT_EQ(lookup_.requests_sent(), 2u);
  EXPECT_EQ(lookup_.last_error(), "");

  // A second track of the cached album needs one request.
  answer(track_search("Nova Drift", "Day Drive"), tracks({{"Nova Drift", 101}}));
  // The track is new, so its search is still sent, but the genre of album 101 is remembered from
  // the first lookup.
  EXPECT_EQ(look_up("Nova Drift", "Day Drive"), "Metal");
  EXPECT_EQ(take_targets().size(), 1u);
}

TEST_F(DeezerLookupTest, FreeSearchThenArtistSearch) {
  answer(track_search("Kay-O", "Fly"), tracks({{"Other", 5}}));
  // The hit KAYO matches Kay-O, so artist names are compared without regard to case or the hyphen.
  answer(free_search("Kay-O", "Fly"), tracks({{"KAYO", 202}}));
  answer(album_path(202), album({"Rock", "Punk"}));
  EXPECT_EQ(look_up("Kay-O", "Fly"), "Punk");
  EXPECT_EQ(take_targets(),
            (Targets{track_search("Kay-O", "Fly"), free_search("Kay-O", "Fly"), album_path(202)}));

  answer(track_search("Nobody", "Song"), kEmptyList);
  answer(free_search("Nobody", "Song"), kEmptyList);
  // Somebody does not match Nobody, so there is no artist id to ask top tracks for. The lookup
  // ends after three requests and stores an empty genre.
  answer(artist_search("Nobody"), artists({{"Somebody", 3}}));
  EXPECT_EQ(look_up("Nobody", "Song"), "");
  EXPECT_EQ(take_targets(), (Targets{track_search("Nobody", "Song"), free_search("Nobody", "Song"),
                                     artist_search("Nobody")}));
}

TEST_F(DeezerLookupTest, AnAlbumWithoutGenresLeadsToTheTopTracksOfOtherAlbums) {
  answer(track_search("Orbit", "Moon"), tracks({{"Orbit", 101}}));
  answer(album_path(101), album({}));
  answer(artist_search("Orbit"), artists({{"Orbit & Kai Lune", 54}, {"Orbit", 55}}));
  // Album 101 has just been found empty and Stranger is another artist, so the third entry
  // supplies the album to try. On the artist search before it, the duet with id 54 was passed over
  // for the exact name with id 55.
  answer(top_tracks(55), tracks({{"Orbit", 101}, {"Stranger", 303}, {"Orbit", 202}}));
  answer(album_path(202), album({"Rap/Hip Hop"}));
  EXPECT_EQ(look_up("Orbit", "Moon"), "Rap/Hip Hop");
  EXPECT_EQ(take_targets(), (Targets{track_search("Orbit", "Moon"), album_path(101),
                                     artist_search("Orbit"), top_tracks(55), album_path(202)}));

  // Album 101 is now known to be empty: a top track from it ends the next lookup.
  answer(track_search("Orbit", "Sun"), kEmptyList);
  answer(free_search("Orbit", "Sun"), kEmptyList);
  answer(top_tracks(55), tracks({{"Orbit", 101}, {"Orbit", 404}}));
  // Album 404 is not tried after the known empty one. The artist search is sent again, so the
  // artist's id is not kept from the lookup before.
  EXPECT_EQ(look_up("Orbit", "Sun"), "");
  EXPECT_EQ(take_targets(), (Targets{track_search("Orbit", "Sun"), free_search("Orbit", "Sun"),
                                     artist_search("Orbit"), top_tracks(55)}));
}

TEST_F(DeezerLookupTest, AtMostFiveRequestsPerTrack) {
  answer(track_search("Vex", "Loop"), kEmptyList);
  answer(free_search("Vex", "Loop"), tracks({{"Vex", 101}}));
  answer(album_path(101), album({}));
  answer(artist_search("Vex"), artists({{"Vex", 9}}));
  answer(top_tracks(9), tracks({{"Vex", 202}}));
  answer(album_path(202), album({"Metal"}));
  // Two searches, the empty album, the artist search and the top tracks use up the five requests.
  // Album 202 would have given Metal, but it would be the sixth, so an empty genre is stored
  // instead.
  EXPECT_EQ(look_up("Vex", "Loop"), "");
  EXPECT_EQ(take_targets().size(), 5u);
  EXPECT_EQ(lookup_.requests_sent(), 5u);
}

TEST_F(DeezerLookupTest, FailuresAreCachedBrieflyAndBackOff) {
  struct Case {
    Answer answer;
    const char* error;
  };
  // Five ways to fail: an error object inside a 200 answer, an HTTP error, broken JSON, an empty
  // body and a body beyond the size limit. The last is valid JSON padded with blanks, so its size
  // is the reason for the refusal.
  const Case cases[] = {
      {{200, R"({"error":{"type":"DataException","message":"no data","code":800}})"},
       "deezer_error"},
      {{500, "{}"}, "http_500"},
      {{200, "{\"data\":[}"}, "invalid_json"},
      {{200, ""}, "incomplete"},
      {{200, "[" + std::string(600000, ' ') + "]"}, "too_large"},
  };
  // The pause grows with each failure in a row, 30 s, 2 min, then 10 min, and stays there.
  const uint32_t backoff_ms[] = {30000, 120000, 600000, 600000, 600000};
  uint32_t now_ms = 1000;
  int i = 0;
  for (const Case& c : cases) {
    const std::string title = "Song " + std::to_string(i);
    answer(track_search("Mira", title), c.answer.body, c.answer.status);
    EXPECT_EQ(look_up("Mira", title, now_ms), "") << c.error;
    EXPECT_EQ(lookup_.last_error(), c.error);
    EXPECT_TRUE(lookup_.paused(now_ms + backoff_ms[i] - 1)) << c.error;
    EXPECT_FALSE(lookup_.paused(now_ms + backoff_ms[i])) << c.error;
    // While the back-off runs, a queued track waits.
    lookup_.start("Mira", "Waiting", now_ms, nullptr, true);
    HaHttpRequest request;
    EXPECT_FALSE(lookup_.build_request(now_ms + 1, request));
    // Without this the waiting track would be sent in the next round and change the series of
    // failures.
    lookup_.clear_pending();
    // The miss lives 10 minutes.
    EXPECT_EQ(lookup_.start("Mira", title, now_ms + 599999, nullptr, false),
              DeezerGenreLookup::kCached);
    EXPECT_EQ(lookup_.start("Mira", title, now_ms + 600000, nullptr, false),
              DeezerGenreLookup::kNothing);
    // Moves exactly to the end of the pause, the first moment at which the next track may be sent:
    // 1000, 31000, 151000 and so on.
    now_ms += backoff_ms[i++];
  }
  // A finished lookup ends the series.
  answer(track_search("Mira", "Fine"), kEmptyList);
  answer(free_search("Mira", "Fine"), kEmptyList);
  answer(artist_search("Mira"), kEmptyList);
  // Finding no genre still counts as a finished lookup: the error is cleared and no pause begins,
  // although five failures came before.
  EXPECT_EQ(look_up("Mira", "Fine", now_ms), "");
  EXPECT_EQ(lookup_.last_error(), "");
  EXPECT_FALSE(lookup_.paused(now_ms));
}

TEST_F(DeezerLookupTest, AnEndedBackOffStaysEndedHalfAClockTurnLater) {
  answer(track_search("Mira", "Song"), "{}", 500);
  EXPECT_EQ(look_up("Mira", "Song", 1000), "");  // paused until 31000
  // The 32-bit clock wraps. This time is 2^31 + 60000 ms past the end of the pause, and as a
  // signed 32-bit difference that is negative, so a plain signed comparison would report the pause
  // as still running.
  const uint32_t later_ms = 31000 + (uint32_t{1} << 31) + 60000;
  EXPECT_FALSE(lookup_.paused(later_ms));
  lookup_.start("Mira", "Next", later_ms, nullptr, true);
  HaHttpRequest request;
  EXPECT_TRUE(lookup_.build_request(later_ms, request));
}

TEST_F(DeezerLookupTest, NoAnswerAndARefusedStart) {
  lookup_.set_base_url({true, "http://127.0.0.1:" + std::to_string(sim::testing::closed_port())});
  EXPECT_EQ(look_up("Mira", "Gone"), "");
  EXPECT_EQ(lookup_.last_error(), "connect");

  // The failed connection at 1000 began a pause, yet a request can be built at 0 afterwards, so a
  // new address also ends the pause.
  lookup_.set_base_url({true, server_.url("")});
  lookup_.start("Mira", "Refused", 0, nullptr, true);
  HaHttpRequest request;
  ASSERT_TRUE(lookup_.build_request(0, request));
  // Stands for a transport that could not start the request: status 0, an error word and no body
  // fed beforehand.
  lookup_.on_response(HaHttpResult{0, "", "init"}, 0);
  EXPECT_EQ(lookup_.last_error(), "init");
}

TEST_F(DeezerLookupTest, TheTimeoutIsTestedOnlyBetweenRequests) {
  answer(track_search("Slow", "Song"), kEmptyList);
  lookup_.start("Slow", "Song", 0, nullptr, true);
  HaHttpRequest request;
  ASSERT_TRUE(lookup_.build_request(0, request));
  EXPECT_FALSE(lookup_.build_request(30000, request));  // in flight: nothing happens
  // Plays the transport by hand: the body goes through feed() and the result carries just the
  // status.
  lookup_.feed(kEmptyList.data(), kEmptyList.size());
  lookup_.on_response(HaHttpResult{200, "", ""}, 25000);
  ASSERT_TRUE(lookup_.build_request(25000, request));  // still within the limit
  lookup_.feed(kEmptyList.data(), kEmptyList.size());
  lookup_.on_response(HaHttpResult{200, "", ""}, 25001);
  // The lookup began at 0. At 25000 the second request was still allowed; one millisecond later
  // the third is refused and the track ends with a timeout.
  EXPECT_FALSE(lookup_.build_request(25001, request));
  EXPECT_EQ(lookup_.last_error(), "timeout");
}

TEST_F(DeezerLookupTest, StartAnswers) {
  std::string genre;
  // Nothing is left of this artist after clean-up, and without an artist or a title there is
  // nothing to search for.
  EXPECT_EQ(lookup_.start(", -", "Song", 0, nullptr, true), DeezerGenreLookup::kNothing);
  EXPECT_EQ(lookup_.start("Mira", "", 0, nullptr, true), DeezerGenreLookup::kNothing);
  EXPECT_EQ(lookup_.start("Mira", "Song", 0, nullptr, false), DeezerGenreLookup::kNothing);
  EXPECT_EQ(lookup_.start("Mira", "Song", 0, nullptr, true), DeezerGenreLookup::kQueued);
  HaHttpRequest request;
  ASSERT_TRUE(lookup_.build_request(0, request));
  // The addition in brackets is removed, so this is the same track as the one in flight and is
  // reported as queued even though nothing new may be added.
  EXPECT_EQ(lookup_.start("Mira", "Song (Live)", 0, nullptr, false), DeezerGenreLookup::kQueued);
  lookup_.set_base_url({false, server_.url("")});
  EXPECT_EQ(lookup_.start("Mira", "Song", 0, nullptr, true), DeezerGenreLookup::kNothing);
  // Switching the lookup off also drops the track that was in flight.
  EXPECT_FALSE(lookup_.build_request(0, request));
}

TEST_F(DeezerLookupTest, ApplyingTheConfiguration) {
  DeezerGenreLookup lookup;
  EXPECT_EQ(lookup.base_url(), "https://api.deezer.com");
  const uint32_t generation = lookup.generation();
  // An empty address means the default one, so neither of these calls changes the setting and the
  // generation stays.
  lookup.set_base_url({true, ""});
  lookup.set_base_url({true, "https://api.deezer.com"});
  EXPECT_EQ(lookup.generation(), generation);

  lookup.set_base_url({true, "http://127.0.0.1:9///"});
  EXPECT_EQ(lookup.base_url(), "http://127.0.0.1:9");
  lookup.set_base_url({true, "https:///"});
  // Trailing slashes are removed, but never those that belong to the scheme.
  EXPECT_EQ(lookup.base_url(), "https://");

  lookup.set_base_url({false, "https://"});
  const uint32_t off = lookup.generation();
  lookup.set_base_url({false, "https://"});
  // Unlike the repeated settings above, applying this switched-off one again raises the
  // generation.
  EXPECT_EQ(lookup.generation(), off + 1);

  // A new address forgets what the old one said.
  answer(track_search("Nova", "One"), tracks({{"Nova", 1}}));
  answer(album_path(1), album({"Jazz"}));
  EXPECT_EQ(look_up("Nova", "One"), "Jazz");
  EXPECT_EQ(lookup_.cached(), 1u);
  // The same address once its trailing slash is removed, so the cache stays; with /v2 it differs
  // and the cache is emptied.
  lookup_.set_base_url({true, server_.url("/")});
  EXPECT_EQ(lookup_.cached(), 1u);
  lookup_.set_base_url({true, server_.url("/v2")});
  EXPECT_EQ(lookup_.cached(), 0u);
}

TEST(PercentEncode, KeepsOnlyUnreservedBytes) {
  // Each byte is encoded by itself with capital hex digits, so the two-byte character gives two
  // groups, and a space becomes %20 and not a plus sign.
  EXPECT_EQ(percent_encode("a-Z_0.9~ /:\"\xC3\xA9+"), "a-Z_0.9~%20%2F%3A%22%C3%A9%2B");
}

TEST(DeezerIds, MoreDigitsThanFit64BitsAreNoId) {
  DeezerGenreLookup lookup;
  lookup.set_base_url({true, "http://127.0.0.1:1"});
  lookup.start("Nova", "One", 0, nullptr, true);
  HaHttpRequest request;
  ASSERT_TRUE(lookup.build_request(0, request));
  // The first id is 2^64, one more than 64 bits hold, and would wrap to 0 if it were just
  // accumulated. That entry is skipped, and the second, 2^64 - 1, is still a valid id and is used
  // for the album request.
  const std::string body =
      R"({"data":[{"artist":{"name":"Nova"},"album":{"id":18446744073709551616}},)"
      R"({"artist":{"name":"Nova"},"album":{"id":18446744073709551615}}]})";
  ASSERT_TRUE(lookup.feed(body.data(), body.size()));
  lookup.on_response(HaHttpResult{200, "", ""}, 0);
  ASSERT_TRUE(lookup.build_request(0, request));
  EXPECT_EQ(request.url, "http://127.0.0.1:1/album/18446744073709551615");
}

}  // namespace
}  // namespace vormelind
