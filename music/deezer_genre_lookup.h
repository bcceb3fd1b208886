#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ha_body_sink.h"
#include "core/ha_http_request.h"
#include "core/ha_http_result.h"
#include "music/genre_cache.h"
#include "music/json_path_reader.h"

namespace vormelind {

// What the music service applies from the settings and the App's addresses.
struct GenreLookupConfig {
  bool enabled = true;   // the music module and "genre_lookup" are on
  std::string base_url;  // empty: the public Deezer web API
};

struct DeezerCandidate {
  std::string name;  // the entry's artist name
  uint64_t id = 0;   // album id (artist id in the artist search); 0 = none
};

// Finds a genre for the playing track when its player reports none: up to
// five Deezer requests per track (track search, free search, album, artist
// search, the artist's top tracks), results cached per track. It has no
// transport of its own: the music service sends what build_request fills
// and hands the result to on_response. The answer body streams into write
// on the transport's worker thread; the main thread leaves the reader and
// the candidates alone until the transport's poll has returned.
class DeezerGenreLookup : public HaBodySink {
 public:
  static constexpr const char* kDefaultBaseUrl = "https://api.deezer.com";

  enum StartResult : uint8_t { kNothing = 0, kQueued = 1, kCached = 2 };

  DeezerGenreLookup();

  // kCached fills *genre_out (empty for a known miss); kQueued when the
  // track waits or runs; kNothing when off, the track is unusable, or it
  // is not cached and `queue` is false.
  uint8_t start(std::string_view artist, std::string_view title, uint32_t now_ms,
                std::string* genre_out, bool queue);
  void clear_pending() { pending_key_.clear(); }
  // The next request of the running lookup (beginning a queued one);
  // false when there is nothing to send.
  bool build_request(uint32_t now_ms, HaHttpRequest& request);
  bool write(const char* data, size_t length) override { return feed(data, length); }
  bool feed(const char* data, size_t length);
  void on_response(const HaHttpResult& result, uint32_t now_ms);
  void set_base_url(const GenreLookupConfig& config);

  // --- Readings for the music service and the web API
  uint32_t generation() const { return generation_; }
  uint32_t lookups_started() const { return lookups_started_; }
  uint32_t requests_sent() const { return requests_sent_; }
  size_t cached() const { return results_.size(); }
  const std::string& last_error() const { return last_error_; }
  bool paused(uint32_t now_ms) const;
  const std::string& base_url() const { return base_url_; }

  // The best candidate of the last answer for the lookup's artist; -1 when none.
  int find_artist(bool require_match) const;

 private:
  static void on_value_thunk(void* user, const char* path, const char* value,
                             JsonPathReader& reader);
  void on_value(std::string_view path, std::string_view value);
  void begin_pending(uint32_t now_ms);
  std::string request_path() const;
  void after_search(uint32_t now_ms);
  void after_album(uint32_t now_ms);
  void after_artist_search(uint32_t now_ms);
  void after_top_tracks(uint32_t now_ms);
  void set_candidate(size_t index, bool is_name, std::string_view value);
  void store(const std::string& genre, uint32_t now_ms);
  void fail(const std::string& word, uint32_t now_ms);
  bool backing_off(uint32_t now_ms) const;

  bool enabled_ = true;
  std::string base_url_ = kDefaultBaseUrl;
  GenreCache results_{32};
  GenreCache albums_{16};
  std::string pending_key_, pending_artist_, pending_title_;
  uint8_t step_ = 0;
  std::string key_, artist_, title_;
  uint32_t started_at_ms_ = 0;
  uint32_t requests_made_ = 0;
  uint64_t next_id_ = 0;
  uint64_t excluded_album_ = 0;
  bool album_from_top_ = false;
  bool in_flight_ = false;
  JsonPathReader reader_;
  std::vector<DeezerCandidate> candidates_;
  std::vector<std::string> genres_;
  bool deezer_error_ = false;
  uint8_t fail_count_ = 0;
  uint32_t retry_at_ms_ = 0;
  uint32_t backoff_ms_ = 0;
  uint32_t generation_ = 0;
  uint32_t requests_sent_ = 0;
  uint32_t lookups_started_ = 0;
  std::string last_error_;
};

// Every byte but ASCII letters, digits and "-._~" as "%XX"; a space is "%20".
std::string percent_encode(std::string_view text);

}  // namespace vormelind
