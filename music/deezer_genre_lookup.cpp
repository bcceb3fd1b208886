/*
 * Looks up a genre through a chain of Deezer queries, run as a step machine with one request out
 * at a time. start only queues a track; build_request begins it, fills the request for the current
 * step and resets the JSON reader. The body then streams through feed into on_value, which
 * collects candidates or genre names, and on_response chooses the next step or ends the lookup.
 * Both endings, store and fail, write the track cache, return the machine to idle and raise the
 * generation counter.
 */
#include "music/deezer_genre_lookup.h"

#include <algorithm>
#include <limits>

#include "core/deadline.h"
#include "music/genre_classifier.h"
#include "music/genre_matching.h"

namespace vormelind {
namespace {

// The album step can run twice in a lookup, once for a searched track and once for a top track.
// on_value relies on kTopTracks being the highest value.
enum Step : uint8_t {
  kIdle = 0,
  kTrackSearch = 1,
  kFreeSearch = 2,
  kAlbum = 3,
  kArtistSearch = 4,
  kTopTracks = 5
};

constexpr uint64_t kMaxAnswerBytes = 524288;
constexpr uint32_t kLookupTimeoutMs = 25000;
constexpr uint32_t kFoundTtlMs = 86400000;  // 24 h
constexpr uint32_t kMissTtlMs = 21600000;   // 6 h
constexpr uint32_t kFailureTtlMs = 600000;  // 10 min
// Indexed by the number of failures in a row; the last entry repeats from the third failure on.
constexpr uint32_t kBackoffMs[] = {30000, 120000, 600000};
// Enough for track search, free search, artist search, top tracks and one album. A path that also
// tried an album after the free search runs out before its second album.
constexpr uint32_t kMaxRequestsPerTrack = 5;
constexpr size_t kMaxCandidates = 10;
constexpr size_t kMaxGenres = 8;
constexpr size_t kMaxPathIndex = 1000;
constexpr const char* kLimit = "5";

// The track search wraps names in quotes, so a quote inside a name would end its term early.
std::string quotes_to_spaces(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '"', ' ');
  return out;
}

std::string id_to_text(uint64_t id) { return std::to_string(id); }

// One or more digits and nothing else; more than 64 bits is no id either.
uint64_t parse_id(std::string_view text) {
  if (text.empty()) return 0;
  uint64_t id = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so nothing wraps: 1844674407370955161 may still take the digit 5,
    // which makes the 64-bit maximum, but not 6.
    if (id > (std::numeric_limits<uint64_t>::max() - digit) / 10) return 0;
    id = id * 10 + digit;
  }
  return id;
}

// "data/3/album/id" against "data/": index 3, rest "album/id".
bool match_indexed_path(std::string_view path, std::string_view prefix, size_t& index,
                        std::string_view& rest) {
  if (!path.starts_with(prefix)) return false;
  size_t i = prefix.size();
  size_t value = 0;
  const size_t first_digit = i;
  while (i < path.size() && path[i] >= '0' && path[i] <= '9') {
    value = value * 10 + static_cast<size_t>(path[i] - '0');
    // Stopping at the cap also keeps a long run of digits from overflowing value.
    if (value > kMaxPathIndex) return false;
    ++i;
  }
  if (i == first_digit || i >= path.size() || path[i] != '/') return false;
  index = value;
  rest = path.substr(i + 1);
  return true;
}

std::string normalized_base_url(const std::string& given) {
  // request_path begins with a slash, so one left at the end here would be doubled.
  std::string url = given.empty() ? DeezerGenreLookup::kDefaultBaseUrl : given;
  // Never shorten a bare "https://" to less than its scheme.
  while (url.size() > 8 && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    // Where char is signed, a byte such as 0xC3 is negative and its shift would index outside
    // kHex. As unsigned it gives "%C3".
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

DeezerGenreLookup::DeezerGenreLookup() {
  // The worker thread fills these; reserving keeps it from growing them.
  candidates_.reserve(kMaxCandidates);
  genres_.reserve(kMaxGenres);
}

// Asks the cache first, then the running lookup, then the single waiting slot. A newly queued
// track replaces the one waiting there but does not interrupt the running one.
uint8_t DeezerGenreLookup::start(std::string_view artist, std::string_view title, uint32_t now_ms,
                                 std::string* genre_out, bool queue) {
  if (!enabled_) return kNothing;
  std::string primary = primary_artist(artist);
  std::string cleaned = clean_title(title);
  std::string key = normalize_artist(primary) + "|" + normalize_artist(cleaned);
  // The shortest usable key is one character, the bar and one character; a bar at either end means
  // that half normalized to nothing.
  if (key.size() < 3 || key.front() == '|' || key.back() == '|') return kNothing;
  if (results_.get(key, now_ms, genre_out)) return kCached;
  if (step_ != kIdle && key_ == key) return kQueued;
  if (!queue) return kNothing;
  pending_key_ = std::move(key);
  pending_artist_ = std::move(primary);
  pending_title_ = std::move(cleaned);
  return kQueued;
}

// Zero in backoff_ms_ means no pause, and retry_at_ms_ is then meaningless.
bool DeezerGenreLookup::backing_off(uint32_t now_ms) const {
  // Further ahead than its own length: ended, and unread for 2^31 ms since.
  return backoff_ms_ != 0 && !due_reached(now_ms, retry_at_ms_, backoff_ms_);
}

bool DeezerGenreLookup::paused(uint32_t now_ms) const { return backing_off(now_ms); }

void DeezerGenreLookup::begin_pending(uint32_t now_ms) {
  // During a pause the track stays queued and gets its turn on a later call.
  if (pending_key_.empty() || backing_off(now_ms)) return;
  // The lookup that was running when this track was queued may have answered it meanwhile.
  if (results_.get(pending_key_, now_ms, nullptr)) {
    pending_key_.clear();
    return;
  }
  key_ = std::move(pending_key_);
  artist_ = std::move(pending_artist_);
  title_ = std::move(pending_title_);
  // A moved-from string has unspecified content, and an empty key is what marks the slot as free.
  pending_key_.clear();
  ++lookups_started_;
  step_ = kTrackSearch;
  started_at_ms_ = now_ms;
  requests_made_ = 0;
  album_from_top_ = false;
  next_id_ = 0;
  excluded_album_ = 0;
}

std::string DeezerGenreLookup::request_path() const {
  const std::string artist = quotes_to_spaces(artist_);
  const std::string title = quotes_to_spaces(title_);
  switch (step_) {
    case kTrackSearch:
      // The whole query is encoded, operators included: artist:"Air" is sent as
      // artist%3A%22Air%22.
      return "/search?q=" + percent_encode("artist:\"" + artist + "\" track:\"" + title + "\"") +
             "&limit=" + kLimit;
    case kFreeSearch:
      return "/search?q=" + percent_encode(artist + " " + title) + "&limit=" + kLimit;
    case kAlbum:
      return "/album/" + id_to_text(next_id_);
    case kArtistSearch:
      return "/search/artist?q=" + percent_encode(artist) + "&limit=" + kLimit;
    case kTopTracks:
      return "/artist/" + id_to_text(next_id_) + "/top?limit=" + kLimit;
    default:
      return "";
  }
}

// After true, on_response has to be called even when the transfer failed; until then in_flight_
// blocks every further request.
bool DeezerGenreLookup::build_request(uint32_t now_ms, HaHttpRequest& request) {
  if (!enabled_ || in_flight_) return false;
  if (step_ == kIdle) begin_pending(now_ms);
  if (step_ == kIdle) return false;
  // The limit covers the whole lookup and is tested only between requests.
  if (now_ms - started_at_ms_ > kLookupTimeoutMs) {
    fail("timeout", now_ms);
    return false;
  }
  request = HaHttpRequest{};
  request.method = "GET";
  request.url = base_url_ + request_path();
  request.max_bytes = kMaxAnswerBytes;
  request.sink = this;
  request.option_flag = true;
  // The reader and both lists are reset before the request leaves, since the worker thread fills
  // them once data arrives.
  reader_.reset(&DeezerGenreLookup::on_value_thunk, this);
  candidates_.clear();
  genres_.clear();
  ++requests_sent_;
  ++requests_made_;
  deezer_error_ = false;
  in_flight_ = true;
  return true;
}

bool DeezerGenreLookup::feed(const char* data, size_t length) { return reader_.feed(data, length); }

// Bridges the reader's plain function pointer to the object passed as `user`.
void DeezerGenreLookup::on_value_thunk(void* user, const char* path, const char* value,
                                       JsonPathReader&) {
  static_cast<DeezerGenreLookup*>(user)->on_value(path, value);
}

void DeezerGenreLookup::on_value(std::string_view path, std::string_view value) {
  // An error object can come with status 200, so it is noted here and judged in on_response.
  if (path == "error" || path.starts_with("error/")) {
    deezer_error_ = true;
    return;
  }
  size_t index = 0;
  std::string_view rest;
  if (step_ == kAlbum) {
    if (match_indexed_path(path, "genres/data/", index, rest) && index < kMaxGenres &&
        rest == "name" && genres_.size() < kMaxGenres) {
      genres_.emplace_back(value);
    }
    return;
  }
  if (step_ == kIdle || step_ > kTopTracks) return;
  if (!match_indexed_path(path, "data/", index, rest) || index >= kMaxCandidates) return;
  // An artist search lists artists directly ("data/2/name"); the other searches list tracks, with
  // the artist and album nested ("data/2/artist/name", "data/2/album/id").
  const bool artist_search = step_ == kArtistSearch;
  if (rest == (artist_search ? "name" : "artist/name")) {
    set_candidate(index, true, value);
  } else if (rest == (artist_search ? "id" : "album/id")) {
    set_candidate(index, false, value);
  }
}

void DeezerGenreLookup::set_candidate(size_t index, bool is_name, std::string_view value) {
  // Name and id arrive separately and an entry may lack either, so gaps are filled with blanks; an
  // id of 0 makes later steps skip the entry.
  if (candidates_.size() <= index) candidates_.resize(index + 1);
  if (is_name) {
    candidates_[index].name.assign(value);
  } else {
    candidates_[index].id = parse_id(value);
  }
}

void DeezerGenreLookup::on_response(const HaHttpResult& result, uint32_t now_ms) {
  if (!in_flight_) return;
  // Cleared before any check, so every outcome frees the slot for the next request.
  in_flight_ = false;
  if (step_ == kIdle) return;
  if (result.status == 0) {
    fail(result.error.empty() ? "network" : result.error, now_ms);
    return;
  }
  if (result.status != 200) {
    fail("http_" + std::to_string(result.status), now_ms);
    return;
  }
  // Tested before the reader's verdict so that a service error keeps its own word.
  if (deezer_error_) {
    fail("deezer_error", now_ms);
    return;
  }
  if (!reader_.finish()) {
    fail(reader_.error() != nullptr ? reader_.error() : "invalid_json", now_ms);
    return;
  }
  switch (step_) {
    case kTrackSearch:
    case kFreeSearch:
      after_search(now_ms);
      break;
    case kAlbum:
      after_album(now_ms);
      break;
    case kArtistSearch:
      after_artist_search(now_ms);
      break;
    case kTopTracks:
      after_top_tracks(now_ms);
      break;
    default:
      break;
  }
  // A step is still open but the request budget is spent, so the track is stored as a miss, not as
  // a failure.
  if (step_ != kIdle && requests_made_ >= kMaxRequestsPerTrack) store("", now_ms);
}

void DeezerGenreLookup::after_search(uint32_t now_ms) {
  const int found = find_artist(true);
  if (found < 0) {
    // No usable artist: the quoted search falls back to the free one, and that one to the artist
    // search.
    step_ = step_ == kTrackSearch ? kFreeSearch : kArtistSearch;
    return;
  }
  next_id_ = candidates_[static_cast<size_t>(found)].id;
  std::string album_genre;
  // A hit can carry an empty genre, meaning the album is known to have none; the album request is
  // then saved and the artist's other tracks are tried.
  if (!albums_.get(id_to_text(next_id_), now_ms, &album_genre)) {
    album_from_top_ = false;
    step_ = kAlbum;
  } else if (!album_genre.empty()) {
    store(album_genre, now_ms);
  } else {
    excluded_album_ = next_id_;
    step_ = kArtistSearch;
  }
}

void DeezerGenreLookup::after_album(uint32_t now_ms) {
  const std::string genre = pick_genre(genres_);
  // Genreless albums are cached too, for 6 hours instead of 24, so other tracks of the album skip
  // the request.
  albums_.put(id_to_text(next_id_), genre, genre.empty() ? kMissTtlMs : kFoundTtlMs, now_ms);
  if (!genre.empty()) {
    store(genre, now_ms);
  } else if (!album_from_top_) {
    // Remembered so that the top tracks do not lead back to the same album. A second album without
    // a genre ends the lookup.
    excluded_album_ = next_id_;
    step_ = kArtistSearch;
  } else {
    store("", now_ms);
  }
}

void DeezerGenreLookup::after_artist_search(uint32_t now_ms) {
  const int found = find_artist(true);
  if (found < 0) {
    store("", now_ms);
    return;
  }
  // This id names an artist, whereas the album step reads next_id_ as an album id.
  next_id_ = candidates_[static_cast<size_t>(found)].id;
  step_ = kTopTracks;
}

void DeezerGenreLookup::after_top_tracks(uint32_t now_ms) {
  const auto usable =
      std::find_if(candidates_.begin(), candidates_.end(), [&](const DeezerCandidate& c) {
        return c.id != 0 && c.id != excluded_album_ &&
               (c.name.empty() || artist_matches(artist_, c.name));
      });
  if (usable == candidates_.end()) {
    store("", now_ms);
    return;
  }
  next_id_ = usable->id;
  std::string album_genre;
  if (albums_.get(id_to_text(next_id_), now_ms, &album_genre)) {
    store(album_genre, now_ms);
    return;
  }
  album_from_top_ = true;
  step_ = kAlbum;
}

// An equal key wins at once, wherever it stands; otherwise the first looser match is taken. With a
// loose match at 0 and an equal one at 2 the result is 2.
int DeezerGenreLookup::find_artist(bool require_match) const {
  const std::string wanted = artist_key(artist_);
  int first = -1;
  for (size_t i = 0; i < candidates_.size(); ++i) {
    const DeezerCandidate& c = candidates_[i];
    if (c.id == 0) continue;
    if (require_match && !artist_matches(artist_, c.name)) continue;
    if (artist_key(c.name) == wanted) return static_cast<int>(i);
    if (first < 0) first = static_cast<int>(i);
  }
  return first;
}

void DeezerGenreLookup::store(const std::string& genre, uint32_t now_ms) {
  results_.put(key_, genre, genre.empty() ? kMissTtlMs : kFoundTtlMs, now_ms);
  step_ = kIdle;
  // An empty genre also counts as a working service, so the failure count and the pause end here.
  fail_count_ = 0;
  backoff_ms_ = 0;
  last_error_.clear();
  ++generation_;
}

void DeezerGenreLookup::fail(const std::string& word, uint32_t now_ms) {
  // The track counts as a known miss for 10 minutes, so start answers kCached instead of queueing
  // it again.
  results_.put(key_, "", kFailureTtlMs, now_ms);
  step_ = kIdle;
  backoff_ms_ = kBackoffMs[std::min<size_t>(fail_count_, std::size(kBackoffMs) - 1)];
  retry_at_ms_ = now_ms + backoff_ms_;
  // Stops at 255; wrapping to 0 would restart the pauses at 30 s.
  if (fail_count_ < std::numeric_limits<uint8_t>::max()) ++fail_count_;
  last_error_ = word.empty() ? "error" : word;
  ++generation_;
}

void DeezerGenreLookup::set_base_url(const GenreLookupConfig& config) {
  const std::string url = normalized_base_url(config.base_url);
  const bool same_address = url == base_url_;
  enabled_ = config.enabled;
  base_url_ = url;
  if (same_address && enabled_) return;
  // Cached answers belong to the address they came from; switching the lookup off and on keeps
  // them.
  if (!same_address) {
    results_.clear();
    albums_.clear();
  }
  pending_key_.clear();
  // While a request is out, the worker thread reads step_ in on_value, so it is left alone until
  // on_response.
  if (!in_flight_) step_ = kIdle;
  ++generation_;
  fail_count_ = 0;
  backoff_ms_ = 0;
}

}  // namespace vormelind
