/*
 * Reads players from a helper's JSON document and sends commands back to it, with one request out
 * at a time. build_request prefers a connection test, then a queued command, then a due poll, and
 * in_flight_ records the kind so that on_response can pick the matching handler. A good poll
 * replaces players_, and the liveliest of them sets the time of the next poll. control checks a
 * command against the last known player, queues it and shows the expected effect at once; the next
 * good poll brings the real state. Cover requests are filled separately and do not use in_flight_.
 */
#include "music/discord_music_provider.h"

#include <algorithm>

#include "core/connection_target.h"
#include "core/json.h"
#include "core/text_helpers.h"
#include "music/cover_image.h"

namespace vormelind {
namespace {

// Marks a player id as this provider's: read_player puts it in front and control strips it again.
constexpr std::string_view kIdPrefix = "discord:";
constexpr std::string_view kPlayersPath = "/api/vormelind/v1/now-playing";
constexpr std::string_view kControlPath = "/api/vormelind/v1/control";
constexpr uint64_t kPlayersMaxBytes = 32768;
constexpr uint64_t kCommandMaxBytes = 4096;
constexpr size_t kMaxIdLength = 32;
constexpr size_t kNameMaxBytes = 32;
constexpr size_t kTextMaxBytes = 96;
constexpr size_t kMaxThumbnailLength = 399;
constexpr int32_t kVolumeStep = 10;
// A player that reports no volume is treated as standing at 50, so a first VolumeUp aims for 60.
constexpr int32_t kUnknownVolumeCountsAs = 50;
constexpr std::string_view kNameSeparator = " \xC2\xB7 ";  // middle dot

constexpr std::string_view kThumbnailPart = "i.ytimg.com/vi_webp/";
constexpr std::string_view kThumbnailHost = "https://i.ytimg.com/vi/";
constexpr std::string_view kThumbnailFile = "/hqdefault.jpg";

bool has_prefix(std::string_view text, std::string_view prefix) {
  // substr shortens itself to the text, so a text shorter than the prefix simply compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

bool is_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// Player and video ids: 1 to 32 of A-Z, a-z, 0-9, "_" and "-", so they can
// go into a request without escaping.
bool is_helper_id(std::string_view id) {
  // The empty test is needed because all_of is true for an empty range.
  return !id.empty() && id.size() <= kMaxIdLength && std::all_of(id.begin(), id.end(), is_id_char);
}

// Returns a pointer into the document, valid only while that lives. A missing member and one of
// another type both give null.
const std::string* string_member(const Json& object, std::string_view key) {
  const Json* value = json_member(object, key);
  return json_is_string(value) ? &value->get_ref<const std::string&>() : nullptr;
}

// The fallback stands in for a missing or non-string member only; an empty string in the document
// stays empty.
std::string text_member(const Json& object, std::string_view key, size_t max_bytes,
                        std::string_view fallback = "") {
  const std::string* text = string_member(object, key);
  return cut_utf8(text != nullptr ? std::string_view(*text) : fallback, max_bytes);
}

// An absolute http(s) address without bytes that could change what the
// request line or a header says.
bool is_usable_thumbnail(std::string_view url) {
  if (!has_prefix(url, "https://") && !has_prefix(url, "http://")) return false;
  if (url.size() > kMaxThumbnailLength) return false;
  return std::none_of(url.begin(), url.end(), [](char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and fail the <
    // 0x20 test. As unsigned they pass.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == ' ' || c == '"' || c == '\\';
  });
}

// Unknown words are skipped. A missing list yields no capability at all, and discord_action_for
// then refuses every command.
uint16_t capabilities_from(const Json* can) {
  uint16_t capabilities = 0;
  if (!json_is_array(can)) return capabilities;
  for (const Json& word : *can) {
    if (!word.is_string()) continue;
    const std::string& text = word.get_ref<const std::string&>();
    // One flag covers both directions, so either word is enough to allow pausing and resuming.
    if (text == "pause" || text == "resume") capabilities |= kCanPlayPause;
    if (text == "skip") capabilities |= kCanNext;
    if (text == "volume") capabilities |= kCanVolumeSet;
  }
  return capabilities;
}

void read_track(const Json& entry, uint32_t now_ms, PlayerState& player) {
  player.title = text_member(entry, "title", kTextMaxBytes);
  player.artist = text_member(entry, "artist", kTextMaxBytes);
  player.genre = text_member(entry, "genre", kTextMaxBytes);
  int32_t number = 0;
  // Zero or negative lengths are not taken over. The duration has to be read before the position,
  // which is limited by it.
  if (json_get_integer(json_member(entry, "duration_s"), number) && number >= 1) {
    player.duration_s = number;
  }
  if (json_get_integer(json_member(entry, "position_s"), number) && number >= 0) {
    // A position past the end is cut back: 215 s of a 200 s track becomes 200. Without a known
    // duration it is kept as reported.
    player.position_s = player.duration_s > 0 ? std::min(number, player.duration_s) : number;
    player.position_at_ms = now_ms;
  }
  const std::string* thumbnail = string_member(entry, "thumbnail");
  if (thumbnail != nullptr && is_usable_thumbnail(*thumbnail)) {
    player.cover_url = youtube_thumbnail_url(*thumbnail);
  }
}

PlayerState read_player(const Json& entry, const std::string& id, uint32_t now_ms) {
  PlayerState player;
  player.state = MusicState::Idle;
  player.id = std::string(kIdPrefix) + id;
  player.name = text_member(entry, "guild", kNameMaxBytes, "Discord");
  const std::string channel = text_member(entry, "channel", kNameMaxBytes);
  // Each part is cut on its own before joining, so the name can reach 32 + 4 + 32 = 68 bytes.
  if (!channel.empty()) player.name += std::string(kNameSeparator) + channel;
  const std::string* state = string_member(entry, "state");
  if (state != nullptr && *state == "playing") player.state = MusicState::Playing;
  if (state != nullptr && *state == "paused") player.state = MusicState::Paused;
  // A missing or unknown state word leaves the player idle, and an idle player gets no track
  // details even if the entry has some.
  if (player.state != MusicState::Idle) read_track(entry, now_ms, player);
  int32_t volume = 0;
  if (json_get_integer(json_member(entry, "volume"), volume)) {
    // Clamped before the cast, since a larger number would not fit int8_t and a negative one would
    // read as unknown volume.
    player.volume = static_cast<int8_t>(std::clamp(volume, 0, 100));
  }
  player.capabilities = capabilities_from(json_member(entry, "can"));
  player.changed_at_ms = now_ms;
  return player;
}

// The poll follows the liveliest player.
MusicState liveliest(const std::vector<PlayerState>& players) {
  // Checked in order of liveliness: one playing player outweighs any number of paused ones, and an
  // empty list counts as idle.
  auto any_in = [&](MusicState state) {
    return std::any_of(players.begin(), players.end(),
                       [state](const PlayerState& p) { return p.state == state; });
  };
  if (any_in(MusicState::Playing)) return MusicState::Playing;
  if (any_in(MusicState::Paused)) return MusicState::Paused;
  return MusicState::Idle;
}

// Shared by the three volume commands, which pass a target already limited to 0..100. False means
// that the player does not offer volume control.
bool volume_action(const PlayerState& player, int32_t target, std::string& action_out,
                   int32_t& volume_out, bool& nothing_out) {
  if ((player.capabilities & kCanVolumeSet) == 0) return false;
  aim_volume(player, target, "volume", action_out, volume_out, nothing_out);
  return true;
}

// Ids come from a players document and are checked there.
std::string command_body(const std::string& id, const std::string& action, int32_t volume) {
  // Joined without escaping: the action is one of the fixed words from discord_action_for and the
  // id has a restricted alphabet. Id abc at volume 40 gives
  // {"id":"abc","action":"volume","volume":40}.
  std::string body = "{\"id\":\"" + id + "\",\"action\":\"" + action + "\"";
  if (action == "volume") body += ",\"volume\":" + std::to_string(volume);
  return body + "}";
}

}  // namespace

// Points a WebP thumbnail at the JPEG of the same video, as decode_cover takes JPEG and PNG. A
// path vi_webp/abc123/x.webp becomes vi/abc123/hqdefault.jpg, and whatever followed the id is
// dropped. Addresses that do not fit the pattern come back unchanged.
std::string youtube_thumbnail_url(const std::string& url) {
  const size_t part = url.find(kThumbnailPart);
  if (part == std::string::npos) return url;
  const size_t id_begin = part + kThumbnailPart.size();
  const size_t id_end = url.find('/', id_begin);
  if (id_end == std::string::npos) return url;
  const std::string_view id = std::string_view(url).substr(id_begin, id_end - id_begin);
  if (!is_helper_id(id)) return url;
  return std::string(kThumbnailHost) + std::string(id) + std::string(kThumbnailFile);
}

// False means that the document as a whole is unusable: broken JSON, another version or no player
// list. `out` then keeps its content. A single bad entry is only skipped.
bool parse_players(std::string_view body, uint32_t now_ms, std::vector<PlayerState>& out) {
  Json document;
  if (json_parse(body, document) != JsonError::None || !document.is_object()) return false;
  int32_t version = 0;
  if (!json_get_integer(json_member(document, "version"), version) || version != 1) return false;
  const Json* entries = json_member(document, "players");
  if (!json_is_array(entries)) return false;

  std::vector<PlayerState> players;
  for (const Json& entry : *entries) {
    // Counts accepted players, so skipped entries do not use up the limit.
    if (players.size() == DiscordMusicProvider::kMaxPlayers) break;
    if (!entry.is_object()) continue;
    const std::string* id = string_member(entry, "id");
    if (id == nullptr || !is_helper_id(*id)) continue;
    players.push_back(read_player(entry, *id, now_ms));
  }
  out = std::move(players);
  return true;
}

// False means the command is refused. True with nothing_out set means the player is already as
// wanted and nothing needs sending; otherwise action_out holds the word to send.
bool discord_action_for(const PlayerState& player, MusicCommand command, int32_t value,
                        std::string& action_out, int32_t& volume_out, bool& nothing_out) {
  // Stays -1 for actions without a volume.
  volume_out = -1;
  nothing_out = false;
  const bool playing = player.state == MusicState::Playing;
  const int32_t volume = player.volume >= 0 ? player.volume : kUnknownVolumeCountsAs;
  switch (command) {
    case MusicCommand::PlayPause:
    case MusicCommand::Play:
    case MusicCommand::Pause:
      if ((player.capabilities & kCanPlayPause) == 0) return false;
      // Idle counts as not playing: Pause then has nothing to do, while Play and PlayPause send
      // "resume".
      if ((command == MusicCommand::Play && playing) ||
          (command == MusicCommand::Pause && !playing)) {
        nothing_out = true;
      } else {
        action_out = playing ? "pause" : "resume";
      }
      return true;
    case MusicCommand::Next:
      if ((player.capabilities & kCanNext) == 0) return false;
      action_out = "skip";
      return true;
    case MusicCommand::Previous:
      return false;  // the helper has no way back
    case MusicCommand::VolumeUp:
      // Steps stop at the ends of the scale: from 95 the target is 100, not 105.
      return volume_action(player, std::min(volume + kVolumeStep, 100), action_out, volume_out,
                           nothing_out);
    case MusicCommand::VolumeDown:
      return volume_action(player, std::max(volume - kVolumeStep, 0), action_out, volume_out,
                           nothing_out);
    case MusicCommand::VolumeSet:
      // A negative value is refused, whereas one above 100 is capped.
      if (value < 0) return false;
      return volume_action(player, std::min(value, 100), action_out, volume_out, nothing_out);
  }
  return false;
}

void DiscordMusicProvider::configure(const DiscordMusicConfig& config, uint32_t now_ms) {
  // When apply returns false, the queue and the players stay and just the back-off ends, so the
  // next poll need not wait it out.
  if (!access_.apply(config.enabled, config.base_url, config.token, config.control)) {
    link_.end_backoff();
    return;
  }
  // Commands queued under the former access must not go out under the new one. The list starts
  // empty and a poll is due at once.
  queue_.clear();
  players_.clear();
  link_.restart();
  due_ms_ = now_ms;
}

// The tested address and token are held apart from access_, so a test can run while the provider
// is off and leaves players and link state alone.
void DiscordMusicProvider::start_test(const std::string& url, const std::string& token) {
  if (begin_connection_test(test_, url, token, test_url_, test_token_)) test_pending_ = true;
}

MusicProviderState DiscordMusicProvider::link_state() const {
  // Off takes precedence over incomplete settings, and link_ is consulted only when both checks
  // pass.
  if (!access_.enabled) return MusicProviderState::Off;
  if (access_.complete()) return link_.state();
  return MusicProviderState::NotConfigured;
}

bool DiscordMusicProvider::build_request(uint32_t now_ms, HaHttpRequest& request) {
  // A single slot: the next request has to wait until on_response has taken the answer to the last
  // one.
  if (in_flight_ != InFlight::Nothing) return false;
  if (test_pending_) {
    test_pending_ = false;
    request.method = "GET";
    request.url = test_url_ + std::string(kPlayersPath);
    request.token = test_token_;
    request.max_bytes = kPlayersMaxBytes;
    // The request now has its own copy, so the token is not kept beyond the one test.
    test_token_.clear();
    in_flight_ = InFlight::Test;
    return true;
  }
  if (!access_.enabled || !access_.complete()) return false;
  // Commands go ahead of polls and are not held up by a back-off, which is checked further down.
  if (!queue_.empty()) {
    const DiscordCommand command = queue_.front();
    // Removed on sending, not on success, so a failed command is not repeated.
    queue_.pop_front();
    request.method = "POST";
    request.url = access_.base_url + std::string(kControlPath);
    request.token = access_.token;
    request.body = command_body(command.id, command.action, command.volume);
    request.max_bytes = kCommandMaxBytes;
    in_flight_ = InFlight::Command;
    return true;
  }
  // No poll waits longer than a quiet one: see HaMusicProvider::next_due_slot.
  if (link_.backing_off(now_ms) || !due_reached(now_ms, due_ms_, kQuietPollMs)) return false;
  request.method = "GET";
  request.url = access_.base_url + std::string(kPlayersPath);
  request.token = access_.token;
  request.max_bytes = kPlayersMaxBytes;
  in_flight_ = InFlight::PlayersPoll;
  return true;
}

void DiscordMusicProvider::on_response(const HaHttpResult& result, uint32_t now_ms, int64_t) {
  const InFlight kind = in_flight_;
  // Freed before the handler runs, whatever the answer says. An answer that arrives with nothing
  // out is ignored.
  in_flight_ = InFlight::Nothing;
  switch (kind) {
    case InFlight::Nothing:
      return;
    case InFlight::PlayersPoll:
      return on_players_answer(result, now_ms);
    case InFlight::Command:
      return on_command_answer(result, now_ms);
    case InFlight::Test:
      return on_test_answer(result, now_ms);
  }
}

void DiscordMusicProvider::on_players_answer(const HaHttpResult& result, uint32_t now_ms) {
  if (result.status != 200) return on_error(result, now_ms);
  std::vector<PlayerState> fresh;
  if (!parse_players(result.body, now_ms, fresh)) {
    // The known players are kept when the document cannot be read, and the next try waits the
    // quiet interval.
    link_.answer_invalid();
    due_ms_ = now_ms + kQuietPollMs;
    return;
  }
  // A player that was there before keeps its change stamp when nothing changed.
  for (PlayerState& player : fresh) {
    auto before = std::find_if(players_.begin(), players_.end(),
                               [&](const PlayerState& old) { return old.id == player.id; });
    if (before == players_.end()) continue;
    // The new values are assigned onto a copy of the old entry, which lets assign compare the two.
    PlayerState merged = *before;
    merged.assign(player, now_ms);
    player = std::move(merged);
  }
  // Replaced as a whole, so players missing from the answer disappear.
  players_ = std::move(fresh);
  link_.make_ok();
  due_ms_ = now_ms + poll_interval_ms(liveliest(players_));
}

void DiscordMusicProvider::on_command_answer(const HaHttpResult& result, uint32_t now_ms) {
  if (result.status == 200) {
    link_.clear_failures();  // a running back-off stays in force
    // Asks again after a set delay, so that the poll can show the command's effect.
    due_ms_ = now_ms + kAfterCommandPollMs;
  } else if (result.status == 400 || result.status == 409) {
    due_ms_ = now_ms;  // refused by the helper: read what it plays now
  } else {
    on_error(result, now_ms);
  }
}

void DiscordMusicProvider::on_test_answer(const HaHttpResult& result, uint32_t now_ms) {
  test_.done = true;
  test_.http_status = result.status;
  if (result.status == 200) {
    std::vector<PlayerState> players;
    test_.ok = parse_players(result.body, now_ms, players);
    // parse_players leaves the list empty when it fails, so the count is 0 then.
    test_.players = static_cast<int32_t>(players.size());
    if (!test_.ok) test_.error = "invalid_answer";
  } else if (result.status == 404) {
    test_.error = "disabled";
  } else {
    test_.error = provider_error_text(result);
  }
}

void DiscordMusicProvider::on_error(const HaHttpResult& result, uint32_t now_ms) {
  if (result.status == 404) {
    // The helper has its music interface switched off.
    link_.disable(now_ms);
    // With the interface off there is nothing left to show or control; after other failures the
    // last known players stay.
    players_.clear();
  } else {
    link_.fail(result, now_ms);
  }
  // Due at once, but build_request also asks link_.backing_off, so the back-off decides how long
  // the poll really waits.
  due_ms_ = now_ms;
}

// True means queued, or already as wanted when `nothing` is set. False covers control being
// switched off, a foreign or unknown id, an action the player does not offer and a full queue.
bool DiscordMusicProvider::control(const std::string& player_id, MusicCommand command,
                                   int32_t value, uint32_t now_ms, bool& nothing) {
  nothing = false;
  if (!access_.control || !has_prefix(player_id, kIdPrefix)) return false;
  auto player = std::find_if(players_.begin(), players_.end(),
                             [&](const PlayerState& p) { return p.id == player_id; });
  if (player == players_.end()) return false;
  std::string action;
  int32_t volume = -1;
  if (!discord_action_for(*player, command, value, action, volume, nothing)) return false;
  if (nothing) return true;
  // Checked before the player is changed, so a refused command leaves no trace in players_.
  if (queue_.size() >= kMaxQueuedCommands) return false;
  // The helper knows the bare id: "discord:abc" goes out as "abc".
  queue_.push_back({player_id.substr(kIdPrefix.size()), action, volume});
  // Shows the expected result before the helper has answered. A skip changes nothing here, because
  // the next track is not known yet.
  if (action == "pause" || action == "resume") {
    switch_playback(*player, action == "pause" ? MusicState::Paused : MusicState::Playing, now_ms);
  } else if (action == "volume") {
    // Later steps start from this value, so two quick VolumeUp commands add up instead of both
    // starting from the last polled volume.
    player->volume = static_cast<int8_t>(volume);
  }
  return true;
}

// Being const, it leaves in_flight_ alone, so a cover download does not occupy the slot shared by
// polls, commands and tests.
bool DiscordMusicProvider::build_cover_request(const PlayerState& player,
                                               HaHttpRequest& request) const {
  if (player.cover_url.empty()) return false;
  request.method = "GET";
  request.url = player.cover_url;
  request.token.clear();  // the image host is not the helper
  request.max_bytes = kCoverAnswerMaxBytes;
  request.on_ok = on_cover_fetched;
  return true;
}

}  // namespace vormelind
