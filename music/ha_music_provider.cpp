/*
 * Polls Home Assistant media players over HTTP and turns music commands into service calls, one
 * request at a time. build_request() hands out the next request, a queued command before a due
 * poll, and remembers its kind and entity; on_response() must follow, as nothing more is sent
 * until it clears that mark. control() only queues a service call and adjusts the local player at
 * once, so the poll after the command brings the real state. slots_ and players_ are parallel
 * lists: an index from index_of() holds for both, and any change must keep them in step.
 */
#include "music/ha_music_provider.h"

#include <algorithm>
#include <cstdio>

#include "core/entity_ids.h"
#include "music/cover_image.h"
#include "music/media_player_reader.h"

namespace vormelind {
namespace {

constexpr std::string_view kIdPrefix = "ha:";
// Points on the 0 to 100 volume scale for one step up or down.
constexpr int32_t kVolumeStep = 10;

// control() queues nothing whose service is missing here; the name becomes part of the request
// URL, so a new command needs its service in this list too.
constexpr std::string_view kServices[] = {
    "media_play_pause", "media_next_track", "media_previous_track",
    "volume_set",       "volume_up",        "volume_down"};

// Stands in until the first answer, and again after a 404; the entity id serves as the name
// because no other is known yet.
PlayerState blank_player(const std::string& entity) {
  PlayerState player;
  player.id = std::string(kIdPrefix) + entity;
  player.name = entity;
  return player;
}

// substr stops at the end of a shorter text, which then simply compares unequal.
bool has_prefix(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Entity ids are checked when configured, so they need no escaping.
std::string service_body(const std::string& entity, int32_t volume) {
  // A negative volume leaves the level out, as the services without a target need. The level is
  // written from integers as a fraction of 1: 35 gives 0.35, 5 gives 0.05 and 100 gives 1.00.
  std::string body = "{\"entity_id\":\"" + entity + "\"";
  if (volume >= 0) {
    char level[32];
    std::snprintf(level, sizeof level, ",\"volume_level\":%d.%02d", volume / 100, volume % 100);
    body += level;
  }
  return body + "}";
}

// volume_set to the target when the player can set and reports its volume,
// else a plain step.
bool volume_step(const PlayerState& player, int32_t delta, const char* step_service,
                 std::string& service_out, int32_t& volume_out, bool& nothing_out) {
  if ((player.capabilities & (kCanVolumeSet | kCanVolumeStep)) == 0) return false;
  if ((player.capabilities & kCanVolumeSet) == 0 || player.volume < 0) {
    service_out = step_service;
    return true;
  }
  // The clamp keeps the target in range at both ends: 95 plus a step of 10 aims at 100, and 4 less
  // 10 aims at 0.
  aim_volume(player, std::clamp(player.volume + delta, 0, 100), "volume_set", service_out,
             volume_out, nothing_out);
  return true;
}

}  // namespace

bool is_ha_music_service(std::string_view name) {
  return std::find(std::begin(kServices), std::end(kServices), name) != std::end(kServices);
}

// Judges by the player's last known state and capabilities and sends nothing itself. volume_out
// stays -1 unless a volume is aimed at, which is how control() and service_body() tell volume_set
// from the other services.
bool ha_service_for_command(const PlayerState& player, MusicCommand command, int32_t value,
                            std::string& service_out, int32_t& volume_out, bool& nothing_out) {
  volume_out = -1;
  nothing_out = false;
  const bool playing = player.state == MusicState::Playing;
  const uint16_t can = player.capabilities;
  switch (command) {
    case MusicCommand::PlayPause:
    case MusicCommand::Play:
    case MusicCommand::Pause:
      if ((can & kCanPlayPause) == 0) return false;
      // The service is a toggle, so sending it for Play to a player already playing would pause
      // it. Play and Pause therefore send it only when the state differs, while PlayPause sends it
      // in either state.
      if ((command == MusicCommand::Play && playing) ||
          (command == MusicCommand::Pause && !playing)) {
        nothing_out = true;
      } else {
        service_out = "media_play_pause";
      }
      return true;
    case MusicCommand::Next:
      if ((can & kCanNext) == 0) return false;
      service_out = "media_next_track";
      return true;
    case MusicCommand::Previous:
      if ((can & kCanPrevious) == 0) return false;
      service_out = "media_previous_track";
      return true;
    case MusicCommand::VolumeUp:
      return volume_step(player, kVolumeStep, "volume_up", service_out, volume_out, nothing_out);
    case MusicCommand::VolumeDown:
      return volume_step(player, -kVolumeStep, "volume_down", service_out, volume_out, nothing_out);
    case MusicCommand::VolumeSet:
      // A negative value is refused, but one above 100 is lowered to 100.
      if ((can & kCanVolumeSet) == 0 || value < 0) return false;
      aim_volume(player, std::min(value, 100), "volume_set", service_out, volume_out, nothing_out);
      return true;
  }
  return false;
}

void HaMusicProvider::configure(const HaMusicConfig& config, uint32_t now_ms) {
  const bool reset = access_.apply(config.enabled, config.base_url, config.token, config.control);
  if (reset) {
    // Commands queued under the former settings must not go out with the new address or token.
    queue_.clear();
    link_.restart();
    if (!access_.base_url.empty()) injected_ = false;
  } else {
    link_.end_backoff();
  }

  // The new lists are built beside the old ones because index_of() still searches slots_;
  // replacing them earlier would lose the state being carried over.
  std::vector<PollSlot> slots;
  std::vector<PlayerState> players;
  configured_.clear();
  for (const std::string& entity : config.players) {
    // The limit counts accepted entities, so invalid ids and duplicates further up the settings
    // use no place.
    if (configured_.size() == kMaxPlayers) break;
    if (!is_valid_entity_id(entity) || entity_domain(entity) != "media_player") continue;
    if (std::find(configured_.begin(), configured_.end(), entity) != configured_.end()) continue;
    const int32_t old = index_of(entity);
    if (old >= 0 && !reset) {
      slots.push_back(slots_[old]);
      players.push_back(players_[old]);
    } else {
      slots.push_back({entity, now_ms});
      players.push_back(blank_player(entity));
    }
    configured_.push_back(entity);
  }
  // Injected players that are not configured are kept behind the configured ones, so the
  // configured order comes first.
  if (injected_) {
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (std::find(configured_.begin(), configured_.end(), slots_[i].entity) !=
          configured_.end()) {
        continue;
      }
      slots.push_back(slots_[i]);
      players.push_back(players_[i]);
    }
  }
  slots_ = std::move(slots);
  players_ = std::move(players);
}

void HaMusicProvider::inject(const PlayerState& player, uint32_t now_ms) {
  if (!has_prefix(player.id, kIdPrefix)) return;
  injected_ = true;
  const std::string entity = player.id.substr(kIdPrefix.size());
  int32_t index = index_of(entity);
  if (index < 0) {
    // A player not seen before gets a slot as well as a state, which keeps both lists the same
    // length.
    slots_.push_back({entity, 0});
    players_.push_back(blank_player(entity));
    index = static_cast<int32_t>(slots_.size()) - 1;
  }
  PlayerState copy = player;
  // A known position is counted from its arrival here, so the time stamp that came with the player
  // is replaced.
  if (copy.position_s >= 0) copy.position_at_ms = now_ms;
  // No capabilities at all would make every command fail in ha_service_for_command(), so a usual
  // set is assumed.
  if (copy.capabilities == 0) {
    copy.capabilities = kCanPlayPause | kCanNext | kCanPrevious | kCanVolumeSet;
  }
  players_[index].assign(copy, now_ms);
}

int32_t HaMusicProvider::index_of(std::string_view entity) const {
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].entity == entity) return static_cast<int32_t>(i);
  }
  return -1;
}

// The order decides: injected players count as Ok even without settings, and a disabled provider
// or an empty list is Off before missing access details are reported.
MusicProviderState HaMusicProvider::link_state() const {
  if (injected_) return MusicProviderState::Ok;
  if (!access_.enabled || configured_.empty()) return MusicProviderState::Off;
  if (access_.complete()) return link_.state();
  return MusicProviderState::NotConfigured;
}

// Only one entity and kind are remembered for the answer, so a second request may not start while
// one is out.
bool HaMusicProvider::ready_to_send() const {
  return !injected_ && access_.enabled && access_.complete() && in_flight_ == InFlight::Nothing;
}

int32_t HaMusicProvider::next_due_slot(uint32_t now_ms) const {
  int32_t best = -1;
  for (size_t i = 0; i < slots_.size(); ++i) {
    // No poll waits longer than a quiet one: a due further ahead is from
    // before 2^31 ms without a request (no network all that time).
    if (!due_reached(now_ms, slots_[i].due_ms, kQuietPollMs)) continue;
    // The signed difference orders times across the wrap of the 32-bit clock: 0xFFFFFFF0 counts as
    // 32 ms before 0x10, though it is the larger number. On a tie the earlier slot wins.
    if (best < 0 || static_cast<int32_t>(slots_[i].due_ms - slots_[best].due_ms) < 0) {
      best = static_cast<int32_t>(i);
    }
  }
  return best;
}

bool HaMusicProvider::build_request(uint32_t now_ms, HaHttpRequest& request) {
  if (!ready_to_send()) return false;
  // Commands go before polls and are not held up by a back-off. Each leaves the queue as it is
  // sent, so a failed one is not repeated.
  if (!queue_.empty()) {
    const QueuedCommand command = queue_.front();
    queue_.pop_front();
    request.method = "POST";
    request.url = access_.base_url + "/api/services/media_player/" + command.service;
    request.body = service_body(command.entity, command.volume);
    request.token = access_.token;
    in_flight_ = InFlight::Command;
    in_flight_entity_ = command.entity;
    return true;
  }
  if (link_.backing_off(now_ms)) return false;
  const int32_t slot = next_due_slot(now_ms);
  if (slot < 0) return false;
  request.method = "GET";
  request.url = access_.base_url + "/api/states/" + slots_[slot].entity;
  request.token = access_.token;
  request.max_bytes = kMusicAnswerMaxBytes;
  in_flight_ = InFlight::StatePoll;
  in_flight_entity_ = slots_[slot].entity;
  return true;
}

void HaMusicProvider::on_response(const HaHttpResult& result, uint32_t now_ms,
                                  int64_t wall_clock_ms) {
  if (in_flight_ == InFlight::Nothing) return;
  const InFlight kind = in_flight_;
  in_flight_ = InFlight::Nothing;
  // The slot is looked up again by name because configure() may have rebuilt the lists while the
  // request was out. It is -1 for an entity since removed; the answer then still updates the link.
  const int32_t slot = index_of(in_flight_entity_);
  if (kind == InFlight::Command) {
    on_command_answer(result, slot, now_ms);
  } else {
    on_state_answer(result, slot, now_ms, wall_clock_ms);
  }
}

void HaMusicProvider::on_command_answer(const HaHttpResult& result, int32_t slot, uint32_t now_ms) {
  // Unless the command succeeded, the player is due at once, so the next poll replaces what
  // control() had already shown. A 400 or 404 concerns this call alone and leaves the link state
  // as it was.
  uint32_t due_ms = now_ms;
  if (result.status == 200 || result.status == 201) {
    link_.make_ok();
    due_ms = now_ms + kAfterCommandPollMs;  // read the new state soon
  } else if (result.status != 400 && result.status != 404) {
    link_.fail(result, now_ms);
  }
  if (slot >= 0) slots_[slot].due_ms = due_ms;
}

void HaMusicProvider::on_state_answer(const HaHttpResult& result, int32_t slot, uint32_t now_ms,
                                      int64_t wall_clock_ms) {
  if (result.status == 200) {
    PlayerState parsed;
    std::string entity;
    // An answer that names another entity is treated like one that cannot be parsed, so it never
    // overwrites this player.
    if (!parse_media_player(result.body, now_ms, wall_clock_ms, parsed, entity) ||
        entity != in_flight_entity_) {
      link_.answer_invalid();
      if (slot >= 0) slots_[slot].due_ms = now_ms + kQuietPollMs;
      return;
    }
    link_.make_ok();
    if (slot >= 0) {
      players_[slot].assign(parsed, now_ms);
      slots_[slot].due_ms = now_ms + poll_interval_ms(parsed.state);
    }
  } else if (result.status == 404) {
    // An entity Home Assistant does not know is shown as an off player.
    link_.make_ok();
    if (slot >= 0) {
      players_[slot] = blank_player(in_flight_entity_);
      slots_[slot].due_ms = now_ms + kQuietPollMs;
    }
  } else if (ha_too_large(result)) {
    // Asked first after every pause, this player would starve the others.
    link_.answer_too_large(result);
    if (slot >= 0) slots_[slot].due_ms = now_ms + kQuietPollMs;
  } else {
    // Still due now, this player is asked again as soon as the link permits; the waiting is left
    // to link_, not to the slot.
    if (slot >= 0) slots_[slot].due_ms = now_ms;
    link_.fail(result, now_ms);
  }
}

// True means accepted, or already as wanted with nothing set; false means refused, with the player
// unchanged.
bool HaMusicProvider::control(const std::string& player_id, MusicCommand command, int32_t value,
                              uint32_t now_ms, bool& nothing) {
  nothing = false;
  if (!has_prefix(player_id, kIdPrefix) || !access_.control) return false;
  const int32_t slot = index_of(std::string_view(player_id).substr(kIdPrefix.size()));
  if (slot < 0) return false;
  PlayerState& player = players_[slot];
  std::string service;
  int32_t volume = -1;
  if (!ha_service_for_command(player, command, value, service, volume, nothing)) return false;
  if (nothing) return true;
  if (!is_ha_music_service(service)) return false;
  if (!injected_) {
    // Checked before the player is touched, so a full queue refuses the command without showing a
    // change that was never sent.
    if (queue_.size() >= kMaxQueuedCommands) return false;
    queue_.push_back({slots_[slot].entity, service, volume});
  }
  // The expected result is shown before the answer arrives. For injected players, which queue
  // nothing, this is the whole effect. A plain volume_up or volume_down has no target, so the
  // shown volume waits for the next poll.
  if (service == "media_play_pause") {
    switch_playback(player,
                    player.state == MusicState::Playing ? MusicState::Paused : MusicState::Playing,
                    now_ms);
  } else if (volume >= 0) {
    player.volume = static_cast<int8_t>(volume);
  }
  return true;
}

bool HaMusicProvider::build_cover_request(const PlayerState& player, HaHttpRequest& request) const {
  // The request carries the token, so only paths that pass the proxy check are joined to the base
  // address. in_flight_ is left alone: a cover fetch does not count as the one poll or command
  // that may be out.
  if (injected_ || !access_.complete() || !is_media_player_proxy_path(player.cover_url)) {
    return false;
  }
  request.method = "GET";
  request.url = access_.base_url + player.cover_url;
  request.token = access_.token;
  request.max_bytes = kCoverAnswerMaxBytes;
  request.on_ok = on_cover_fetched;
  return true;
}

}  // namespace vormelind
