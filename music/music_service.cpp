/*
 * Picks the player to show from all providers and runs their requests over one shared transport,
 * one at a time. Each update polls for an answer, routes it by the in-flight markers to the cover,
 * genre or provider code, rebuilds now_playing through refresh_state and only then starts the next
 * request, so that the choice rests on the newest state. Commands, settings and pushed players
 * also end in refresh_state. Readers notice changes through revision, which rises when the shown
 * state, the settings or the current cover changes.
 */
#include "music/music_service.h"

#include <cstdio>

namespace vormelind {

namespace {

// Lets a refused start take the same on_response path as a real answer, with status 0.
HaHttpResult refused_start() { return HaHttpResult{0, "", "init"}; }

}  // namespace

// With a null transport nothing is polled or started, but update still refreshes the state.
MusicService::MusicService(HaTransport* transport) : transport(transport) {}

void MusicService::update(uint32_t now_ms) {
  last_now_ms_ = now_ms;
  if (in_flight() && transport != nullptr) {
    HaHttpResult result{0, "", ""};
    if (transport->poll(result)) {
      if (cover_in_flight_) {
        cover_in_flight_ = false;
        on_cover_answer(result);
      } else if (genre_in_flight_) {
        genre_in_flight_ = false;
        lookup_.on_response(result, now_ms);
      } else {
        MusicProvider* provider = providers_[static_cast<size_t>(provider_in_flight_)];
        // The marker is cleared before the handler runs, so the slot is already free when the
        // provider reacts. -1 means no provider request is out.
        provider_in_flight_ = -1;
        provider->on_response(result, now_ms, wall_clock_ms);
      }
    }
  }
  refresh_state(now_ms);
  if (!in_flight()) start_next_request(now_ms);
}

void MusicService::start_next_request(uint32_t now_ms) {
  if (transport == nullptr || !transport->available()) return;
  // The order sets the priority: waiting commands, then the cover, then the genre lookup, then due
  // polls.
  if (try_providers(true, now_ms)) return;
  if (start_cover()) return;

  HaHttpRequest request = preset_music_request();
  if (lookup_.build_request(now_ms, request)) {
    if (transport->start(request)) {
      genre_in_flight_ = true;
      return;
    }
    // A refused lookup is reported as failed and does not end the turn; the polls below still get
    // their chance.
    lookup_.on_response(refused_start(), now_ms);
  }
  try_providers(false, now_ms);
}

// Commands of either provider go before anything else; the provider after
// the one that sent last is asked first.
bool MusicService::try_providers(bool pending_only, uint32_t now_ms) {
  for (uint64_t attempt = 0; attempt < 2; ++attempt) {
    const size_t index = static_cast<size_t>((next_provider_ + attempt) % 2);
    MusicProvider* provider = providers_[index];
    if (pending_only && !provider->has_pending()) continue;
    HaHttpRequest request = preset_music_request();
    if (!provider->build_request(now_ms, request)) continue;
    // May become 2, which the modulo above brings back to 0: after provider 1 has sent, provider 0
    // is asked first.
    next_provider_ = index + 1;
    if (transport->start(request)) {
      provider_in_flight_ = static_cast<int32_t>(index);
    } else {
      // A built request needs an answer even when it did not start, or the provider would go on
      // waiting for one. The turn still counts as used.
      provider->on_response(refused_start(), now_ms, wall_clock_ms);
    }
    return true;
  }
  return false;
}

// True when a cover request went out.
bool MusicService::start_cover() {
  // The wanted cover may be outdated by now; it is fetched only while the current player still
  // shows it.
  if (wanted_cover_.empty() || !has_now_playing || now_playing.cover_url != wanted_cover_) {
    return false;
  }
  MusicProvider* provider = provider_for(now_playing.id);
  if (provider == nullptr) return false;
  HaHttpRequest request = preset_music_request();
  if (!provider->build_cover_request(now_playing, request)) {
    // The entry with ok false records the failure: refresh_state finds it and does not ask for
    // this cover again while it stays cached.
    add_cover(CoverEntry{wanted_cover_, false, CoverImage{}});
    wanted_cover_.clear();
    return false;
  }
  if (!transport->start(request)) return false;  // asked again on a later turn
  cover_in_flight_ = true;
  // Kept apart because now_playing may move to another track before the answer arrives.
  cover_in_flight_key_ = wanted_cover_;
  wanted_cover_.clear();
  return true;
}

// The pointers lead into the providers' own lists and hold only until a provider changes its list.
std::vector<const PlayerState*> MusicService::players() const {
  std::vector<const PlayerState*> out;
  for (const MusicProvider* provider : providers_) {
    for (const PlayerState& player : provider->players()) out.push_back(&player);
  }
  return out;
}

void MusicService::refresh_state(uint32_t now_ms) {
  const std::vector<const PlayerState*> list = players();
  const std::string current_id = has_now_playing ? now_playing.id : "";
  const int32_t chosen = pick_active_player(list, current_id);

  std::string key;
  if (chosen < 0) {
    has_now_playing = false;
    lookup_.clear_pending();
  } else {
    has_now_playing = true;
    // A copy, so a looked-up genre does not reach the provider's list and publish_now_playing has
    // to put it back on each refresh.
    now_playing = *list[static_cast<size_t>(chosen)];
    publish_now_playing(now_ms);
    const PlayerState& p = now_playing;
    // Three ints of up to 11 characters, one unsigned of up to 10 and five bars make 48, so
    // nothing is cut.
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "|%d|%d|%d|%u|", static_cast<int>(p.state),
                  static_cast<int>(p.duration_s), static_cast<int>(p.volume),
                  static_cast<unsigned>(p.capabilities));
    // position_at_ms is part of the key, so a fresh reading raises revision even when the position
    // itself is the same.
    key = p.id + numbers + p.title + "|" + p.artist + "|" + p.album + "|" + p.cover_url + "|" +
          p.genre + "|" + std::to_string(p.position_s) + "@" + std::to_string(p.position_at_ms);
  }
  if (key != change_key_) {
    change_key_ = std::move(key);
    ++revision;
  }

  if (has_now_playing && now_playing.state == MusicState::Playing) {
    std::string track = now_playing.id + "|" + now_playing.title + "|" + now_playing.artist;
    if (!track_known_) {
      track_started_ = true;
    } else if (track != last_track_key_ && !now_playing.title.empty()) {
      track_changed_ = true;
    }
    last_track_key_ = std::move(track);
    track_known_ = true;
  } else {
    // Forgetting the track on a pause makes the next play count as a start, even for the same
    // song.
    track_known_ = false;
  }

  if (!has_now_playing || now_playing.cover_url.empty() ||
      find_cover(now_playing.cover_url) != nullptr) {
    wanted_cover_.clear();
  } else if (settings_.cover &&
             !(cover_in_flight_ && cover_in_flight_key_ == now_playing.cover_url)) {
    wanted_cover_ = now_playing.cover_url;
  }
}

void MusicService::publish_now_playing(uint32_t now_ms) {
  PlayerState& p = now_playing;
  p.genre_source = GenreSource::None;
  if (!p.genre.empty()) {
    p.genre_source = GenreSource::Source;
    return;
  }
  const MusicProvider* provider = provider_for(p.id);
  if (provider == nullptr || provider->supplies_genre() || !settings_.enabled ||
      !settings_.genre_lookup) {
    lookup_.clear_pending();
    return;
  }
  const bool playing = p.state == MusicState::Playing;
  // The playing flag and the lookup's generation are in the key, so a pause, a resume or a new
  // generation asks the lookup again; otherwise start runs once per track.
  std::string key = p.artist + "|" + p.title + (playing ? "|p|" : "|-|") +
                    std::to_string(lookup_.generation());
  if (key != lookup_key_) {
    lookup_key_ = std::move(key);
    lookup_genre_.clear();
    lookup_result_ = lookup_.start(p.artist, p.title, now_ms, &lookup_genre_, playing);
    if (lookup_result_ != DeezerGenreLookup::kCached) {
      // A lookup for a paused track is dropped at once; only a playing one is left to run.
      if (!playing) lookup_.clear_pending();
      return;
    }
  } else if (lookup_result_ != DeezerGenreLookup::kCached) {
    return;
  }
  if (!lookup_genre_.empty()) {
    p.genre = lookup_genre_;
    p.genre_source = GenreSource::Deezer;
  }
}

MusicProvider* MusicService::provider_for(const std::string& player_id) {
  for (MusicProvider* provider : providers_) {
    const std::string prefix = provider->prefix();
    // "ha:x" belongs to prefix "ha", but "ha" and "hall:x" do not. The size test keeps the index
    // of the colon in range.
    if (player_id.size() > prefix.size() && player_id.compare(0, prefix.size(), prefix) == 0 &&
        player_id[prefix.size()] == ':') {
      return provider;
    }
  }
  return nullptr;
}

MusicResult MusicService::control_current(MusicCommand command, int32_t value) {
  if (!has_now_playing) return MusicResult::NoPlayer;
  if (!settings_.control) return MusicResult::NotAllowed;
  return send_command(now_playing.id, command, value);
}

MusicResult MusicService::control_player(const std::string& player_id, MusicCommand command,
                                         int32_t value) {
  if (!settings_.control) return MusicResult::NotAllowed;
  return send_command(player_id, command, value);
}

MusicResult MusicService::send_command(const std::string& player_id, MusicCommand command,
                                       int32_t value) {
  MusicProvider* provider = provider_for(player_id);
  if (provider == nullptr) return MusicResult::NoPlayer;
  bool listed = false;
  for (const PlayerState& player : provider->players()) listed = listed || player.id == player_id;
  if (!listed) return MusicResult::NoPlayer;
  bool nothing = false;
  if (!provider->control(player_id, command, value, last_now_ms_, nothing)) {
    return MusicResult::Unsupported;
  }
  if (nothing) return MusicResult::Nothing;
  // Shows the provider's immediate update without waiting for the next turn. player_id may refer
  // to now_playing.id, which this call overwrites, so it must not be read afterwards.
  refresh_state(last_now_ms_);
  return MusicResult::Ok;
}

void MusicService::apply_settings(const MusicSettings& settings, uint32_t now_ms) {
  settings_ = settings;
  ha_.configure(HaMusicConfig{settings.enabled && settings.ha_enabled, settings.ha_url,
                              settings.ha_token, settings.players, settings.control},
                now_ms);
  discord_.configure(DiscordMusicConfig{settings.enabled && settings.discord_enabled,
                                        settings.discord_url, settings.discord_token,
                                        settings.control},
                     now_ms);
  lookup_.set_base_url(GenreLookupConfig{
      settings.enabled && settings.genre_lookup,
      settings.genre_base_url.empty() ? DeezerGenreLookup::kDefaultBaseUrl
                                      : settings.genre_base_url});
  // Forces a new lookup start, since the result held for the old key may not fit the new settings.
  lookup_key_.clear();
  refresh_state(now_ms);
  ++revision;
}

void MusicService::on_cover_answer(const HaHttpResult& result) {
  // Starts as failed, so a bad status, an empty body or an unreadable image is cached too and not
  // requested again at once.
  CoverEntry entry{cover_in_flight_key_, false, CoverImage{}};
  if (result.status == 200 && !result.body.empty()) {
    if (is_cover_blob(result.body)) {
      entry.ok = read_cover(result.body, entry.image);
    } else {
      entry.ok = decode_cover(reinterpret_cast<const uint8_t*>(result.body.data()),
                              result.body.size(), entry.image, nullptr);
    }
  }
  // Worked out before the move below, which may leave entry.key empty.
  const bool current = has_now_playing && now_playing.cover_url == entry.key;
  add_cover(std::move(entry));
  if (current) ++revision;
}

void MusicService::add_cover(CoverEntry entry) {
  // The oldest arrival leaves first, however recently it was used; pointers to its image end with
  // it.
  cover_cache_.push_back(std::move(entry));
  while (cover_cache_.size() > kCoverCacheSize) cover_cache_.pop_front();
}

const CoverImage* MusicService::current_cover() const {
  if (!has_now_playing || !settings_.cover || now_playing.cover_url.empty()) return nullptr;
  const CoverEntry* entry = find_cover(now_playing.cover_url);
  return entry != nullptr && entry->ok ? &entry->image : nullptr;
}

const CoverEntry* MusicService::find_cover(const std::string& address) const {
  for (const CoverEntry& entry : cover_cache_) {
    if (entry.key == address) return &entry;
  }
  return nullptr;
}

bool MusicService::take_track_started() {
  const bool started = track_started_;
  track_started_ = false;
  // A start swallows a change noted before it was taken, so ask for the start first to have one
  // event reported, not two.
  if (started) track_changed_ = false;
  return started;
}

bool MusicService::take_track_changed() {
  const bool changed = track_changed_;
  track_changed_ = false;
  return changed;
}

void MusicService::push_player(const PlayerState& player, const CoverImage* cover,
                               uint32_t now_ms) {
  last_now_ms_ = now_ms;
  if (cover != nullptr && !player.cover_url.empty()) {
    // Added before the refresh, which then finds the cover cached and requests no download.
    add_cover(CoverEntry{player.cover_url, true, *cover});
  }
  ha_.inject(player, now_ms);
  refresh_state(now_ms);
  ++revision;
}

}  // namespace vormelind
