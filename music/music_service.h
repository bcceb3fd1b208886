#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/data_source.h"
#include "core/ha_http_request.h"
#include "core/ha_http_result.h"
#include "core/ha_transport.h"
#include "core/music_words.h"
#include "music/cover_image.h"
#include "music/deezer_genre_lookup.h"
#include "music/discord_music_provider.h"
#include "music/ha_music_provider.h"
#include "music/music_provider.h"
#include "music/player_state.h"

namespace vormelind {

// The music part of the settings, as the App builds it.
struct MusicSettings {
  bool enabled = false;
  bool cover = true;
  bool control = true;
  bool ha_enabled = false;
  std::string ha_url;
  std::string ha_token;  // a secret
  std::vector<std::string> players;
  bool discord_enabled = false;
  std::string discord_url;
  std::string discord_token;  // a secret
  bool genre_lookup = false;
  std::string genre_base_url;  // empty: the public Deezer web API
};

// A fetched cover thumbnail; a failed download is kept blank (ok false) so
// the address is not asked again while it stays among the newest.
struct CoverEntry {
  std::string key;
  bool ok = false;
  CoverImage image;
};

// Follows both kinds of players, chooses the one that counts as now playing,
// keeps its cover thumbnail and completes its genre. Every exchange of the
// module runs on one transport, one request at a time, in the order
// commands, cover, genre lookup, state polls.
class MusicService : public DataSource {
 public:
  static constexpr size_t kCoverCacheSize = 4;

  explicit MusicService(HaTransport* transport = nullptr);
  MusicService(const MusicService&) = delete;
  MusicService& operator=(const MusicService&) = delete;

  const char* name() const override { return "music"; }
  void update(uint32_t now_ms) override;
  void apply_settings(const MusicSettings& settings, uint32_t now_ms);

  MusicResult control_player(const std::string& player_id, MusicCommand command, int32_t value);
  MusicResult control_current(MusicCommand command, int32_t value);

  // Home Assistant players first; valid until the next update, settings
  // change or command.
  std::vector<const PlayerState*> players() const;
  const CoverImage* current_cover() const;
  const CoverEntry* find_cover(const std::string& address) const;
  bool take_track_started();
  bool take_track_changed();
  void push_player(const PlayerState& player, const CoverImage* cover, uint32_t now_ms);

  const MusicSettings& settings() const { return settings_; }
  const HaMusicProvider& ha_provider() const { return ha_; }
  const DiscordMusicProvider& discord_provider() const { return discord_; }
  // The settings page's connection check runs on the helper provider.
  DiscordMusicProvider& discord_provider() { return discord_; }
  const DeezerGenreLookup& lookup() const { return lookup_; }

  uint32_t revision = 0;
  HaTransport* transport = nullptr;
  int64_t wall_clock_ms = 0;  // Unix ms; 0 while the wall clock is unknown
  bool has_now_playing = false;
  PlayerState now_playing;

 private:
  bool in_flight() const {
    return provider_in_flight_ >= 0 || cover_in_flight_ || genre_in_flight_;
  }
  void start_next_request(uint32_t now_ms);
  bool try_providers(bool pending_only, uint32_t now_ms);
  bool start_cover();
  void refresh_state(uint32_t now_ms);
  void publish_now_playing(uint32_t now_ms);
  MusicProvider* provider_for(const std::string& player_id);
  MusicResult send_command(const std::string& player_id, MusicCommand command, int32_t value);
  void on_cover_answer(const HaHttpResult& result);
  void add_cover(CoverEntry entry);

  MusicSettings settings_;
  HaMusicProvider ha_;
  DiscordMusicProvider discord_;
  std::array<MusicProvider*, 2> providers_{&ha_, &discord_};
  uint64_t next_provider_ = 0;
  int32_t provider_in_flight_ = -1;
  bool cover_in_flight_ = false;
  bool genre_in_flight_ = false;
  DeezerGenreLookup lookup_;
  std::string lookup_key_;
  std::string lookup_genre_;
  uint8_t lookup_result_ = DeezerGenreLookup::kNothing;
  std::string cover_in_flight_key_;
  std::string change_key_;
  bool track_started_ = false;
  bool track_changed_ = false;
  bool track_known_ = false;
  std::string last_track_key_;
  std::deque<CoverEntry> cover_cache_;
  std::string wanted_cover_;
  uint32_t last_now_ms_ = 0;
};

}  // namespace vormelind
