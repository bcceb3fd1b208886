#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "music/music_provider.h"
#include "music/provider_link.h"

namespace vormelind {

struct HaMusicConfig {
  bool enabled = false;
  std::string base_url;              // as entered
  std::string token;                 // a secret
  std::vector<std::string> players;  // media_player entity ids, in settings order
  bool control = true;
};

// Home Assistant media players: each configured entity is polled on its own
// schedule and controlled through media_player service calls. Player ids
// are "ha:" and the entity id.
class HaMusicProvider final : public MusicProvider {
 public:
  static constexpr size_t kMaxPlayers = 8;
  static constexpr size_t kMaxQueuedCommands = 4;

  const char* prefix() const override { return "ha"; }
  bool supplies_genre() const override { return false; }
  bool build_request(uint32_t now_ms, HaHttpRequest& request) override;
  void on_response(const HaHttpResult& result, uint32_t now_ms, int64_t wall_clock_ms) override;
  const std::vector<PlayerState>& players() const override { return players_; }
  bool control(const std::string& player_id, MusicCommand command, int32_t value, uint32_t now_ms,
               bool& nothing) override;
  bool has_pending() const override { return !queue_.empty(); }
  bool build_cover_request(const PlayerState& player, HaHttpRequest& request) const override;
  MusicProviderState link_state() const override;
  const std::string& last_error() const override { return link_.error(); }

  // A changed address, token or switch starts afresh: blank players polled
  // at once. Otherwise the players keep their state and schedule, and a
  // running back-off ends.
  void configure(const HaMusicConfig& config, uint32_t now_ms);
  // A complete player delivered from elsewhere; from then on nothing is
  // fetched until a configure with a new address.
  void inject(const PlayerState& player, uint32_t now_ms);
  int32_t index_of(std::string_view entity) const;

 private:
  struct PollSlot {
    std::string entity;
    uint32_t due_ms = 0;
  };
  struct QueuedCommand {
    std::string entity;
    std::string service;
    int32_t volume = -1;  // 0..100 for "volume_set"
  };
  enum class InFlight : uint8_t { Nothing, StatePoll, Command };

  void on_command_answer(const HaHttpResult& result, int32_t slot, uint32_t now_ms);
  void on_state_answer(const HaHttpResult& result, int32_t slot, uint32_t now_ms,
                       int64_t wall_clock_ms);
  int32_t next_due_slot(uint32_t now_ms) const;
  bool ready_to_send() const;

  ProviderAccess access_;
  std::vector<std::string> configured_;
  std::vector<PollSlot> slots_;  // same order as players_
  std::vector<PlayerState> players_;
  std::deque<QueuedCommand> queue_;
  InFlight in_flight_ = InFlight::Nothing;
  std::string in_flight_entity_;
  ProviderLink link_;
  bool injected_ = false;
};

// A command as a media_player service for this player. False when the
// player cannot do it; `nothing_out` when it would change nothing.
bool ha_service_for_command(const PlayerState& player, MusicCommand command, int32_t value,
                            std::string& service_out, int32_t& volume_out, bool& nothing_out);
bool is_ha_music_service(std::string_view name);

}  // namespace vormelind
