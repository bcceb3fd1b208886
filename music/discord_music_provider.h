#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "music/music_provider.h"
#include "music/provider_link.h"

namespace vormelind {

struct DiscordMusicConfig {
  bool enabled = false;
  std::string base_url;  // as entered
  std::string token;     // a secret
  bool control = true;
};

// The result of the connection test the settings page starts.
struct DiscordTestState {
  bool started = false;
  bool done = false;
  bool ok = false;          // the answer was a readable players document
  int32_t http_status = 0;  // 0: no answer
  std::string error;
  int32_t players = 0;
};

// The players of a local Discord music helper, all read with one request
// and controlled through its control endpoint. Player ids are "discord:"
// and the helper's id. The helper reports genres itself.
class DiscordMusicProvider final : public MusicProvider {
 public:
  static constexpr size_t kMaxPlayers = 8;
  static constexpr size_t kMaxQueuedCommands = 4;

  const char* prefix() const override { return "discord"; }
  bool supplies_genre() const override { return true; }
  bool build_request(uint32_t now_ms, HaHttpRequest& request) override;
  void on_response(const HaHttpResult& result, uint32_t now_ms, int64_t wall_clock_ms) override;
  const std::vector<PlayerState>& players() const override { return players_; }
  bool control(const std::string& player_id, MusicCommand command, int32_t value, uint32_t now_ms,
               bool& nothing) override;
  bool has_pending() const override { return !queue_.empty() || test_pending_; }
  bool build_cover_request(const PlayerState& player, HaHttpRequest& request) const override;
  MusicProviderState link_state() const override;
  const std::string& last_error() const override { return link_.error(); }

  // A changed address, token or switch empties the players and polls at
  // once; otherwise only a running back-off ends.
  void configure(const DiscordMusicConfig& config, uint32_t now_ms);
  // Asks the helper at this address once, whatever the provider's own state.
  void start_test(const std::string& url, const std::string& token);
  const DiscordTestState& test_state() const { return test_; }

 private:
  struct DiscordCommand {
    std::string id;      // without "discord:"
    std::string action;  // "pause", "resume", "skip" or "volume"
    int32_t volume = -1;
  };
  enum class InFlight : uint8_t { Nothing, PlayersPoll, Command, Test };

  void on_players_answer(const HaHttpResult& result, uint32_t now_ms);
  void on_command_answer(const HaHttpResult& result, uint32_t now_ms);
  void on_test_answer(const HaHttpResult& result, uint32_t now_ms);
  void on_error(const HaHttpResult& result, uint32_t now_ms);

  ProviderAccess access_;
  std::vector<PlayerState> players_;
  std::deque<DiscordCommand> queue_;
  InFlight in_flight_ = InFlight::Nothing;
  uint32_t due_ms_ = 0;
  ProviderLink link_;
  bool test_pending_ = false;
  std::string test_url_;
  std::string test_token_;  // used once
  DiscordTestState test_;
};

// The helper's players document ("version" 1, "players") into at most 8
// players. False for anything else; `out` is then untouched.
bool parse_players(std::string_view body, uint32_t now_ms, std::vector<PlayerState>& out);

// A command as a helper action. False when the player cannot do it;
// `nothing_out` when it would change nothing.
bool discord_action_for(const PlayerState& player, MusicCommand command, int32_t value,
                        std::string& action_out, int32_t& volume_out, bool& nothing_out);

// A YouTube WebP thumbnail becomes the JPEG thumbnail of the same video;
// every other address is returned unchanged.
std::string youtube_thumbnail_url(const std::string& url);

}  // namespace vormelind
