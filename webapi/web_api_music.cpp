/*
 * Serves the music status, the helper's connection test and the player commands through one
 * handler that chooses by path. Any path other than the test and the control path gets the status.
 * The test works on the service's own state: a POST starts it and other methods read it, even
 * while the module is switched off. Commands need the module switched on and a checked body before
 * they reach a player.
 */
#include "core/json.h"
#include "music/music_service.h"
#include "webapi/music_api.h"
#include "webapi/service_credentials.h"
#include "webapi/web_api.h"

// The music module's view of both player sources and the genre lookup, the
// check of the helper's address before it is saved, and the player commands
// local tools may send.
namespace vormelind {

namespace {

// Both player sources are described in this form, so the page can treat them alike before each
// adds its own members.
Json source_link(const MusicProvider& provider) {
  Json link = Json::object();
  link["link"] = music_provider_state_name(provider.link_state());
  link["error"] = provider.last_error();
  return link;
}

Json music_status(const MusicService& music, const Settings& settings, uint32_t now) {
  Json ha = source_link(music.ha_provider());
  ha["players"] = static_cast<int32_t>(settings.music.players.size());
  Json discord = source_link(music.discord_provider());
  discord["url"] = settings.music.discord_url;
  discord["token_set"] = !settings.music.discord_token.empty();
  const DeezerGenreLookup& lookup = music.lookup();
  Json deezer = Json::object();
  // The lookup counts as enabled only when the music module is on as well, whatever its own switch
  // says.
  deezer["enabled"] = settings.modules.music && settings.music.genre_lookup;
  deezer["lookups"] = lookup.lookups_started();
  deezer["requests"] = lookup.requests_sent();
  deezer["cached"] = static_cast<int32_t>(lookup.cached());
  deezer["error"] = lookup.last_error();
  deezer["paused"] = lookup.paused(now);

  Json answer = Json::object();
  answer["available"] = true;
  answer["enabled"] = settings.modules.music;
  // The reference is used up before answer gets further members, so no later insertion can disturb
  // it.
  Json& sources = answer["sources"] = Json::object();
  sources["ha"] = std::move(ha);
  sources["discord"] = std::move(discord);
  sources["deezer"] = std::move(deezer);
  // Null tells the page that nothing is playing. The object also says whether a cover is there at
  // this moment.
  answer["active"] = music.has_now_playing
                         ? active_player_object(music.now_playing, now,
                                                music.current_cover() != nullptr)
                         : Json(nullptr);
  Json players = Json::array();
  for (const PlayerState* player : music.players()) players.push_back(player_list_entry(*player));
  answer["players"] = std::move(players);
  return answer;
}

Json test_document(const DiscordTestState& test) {
  Json answer =
      connection_test_document(test.started, test.done, test.ok, test.http_status, test.error);
  // The player count has a meaning only after a successful test, so it is left out while one runs
  // or after it failed.
  if (test.done && test.ok) answer["players"] = test.players;
  return answer;
}

}  // namespace

ApiResponse WebApi::handle_music(const ApiRequest& request) {
  MusicService* music = device_->music();
  if (music == nullptr) return error_response(501, "not_supported");
  const Settings& settings = device_->settings();
  ApiResponse response;

  if (request.path == "/api/music/test") {
    DiscordMusicProvider& helper = music->discord_provider();
    if (request.method == "POST") {
      std::string url;
      std::string token;
      service_credentials(request, settings.music.discord_url, settings.music.discord_token, url,
                          token);
      helper.start_test(url, token);
    }
    // Read after a possible start, so a POST already sees its own test and later reads follow it
    // to the end.
    send_json(response, 200, test_document(helper.test_state()));
    return response;
  }

  if (request.path == "/api/music/control") {
    if (!settings.modules.music) return error_response(409, "module_off", "modules.music");
    Json body;
    // Command and volume are only starting values which the check below fills from the body; -1
    // lies outside the volume range and stands for no volume given.
    MusicCommand command = MusicCommand::PlayPause;
    int32_t volume = -1;
    FieldError error;
    if (!check_music_control(request.body, body, command, volume, error)) {
      return refusal_response(error.field, error.reason);
    }
    const Json* key = json_member(body, "key");
    // A string key names one player; without it the command goes to the current one.
    const MusicResult result =
        json_is_string(key) ? music->control_player(key->get<std::string>(), command, volume)
                            : music->control_current(command, volume);
    Json answer = Json::object();
    // Nothing to do also counts as ok. The exact result goes out by name, and the HTTP status
    // follows it, so a failed command still has a full body.
    answer["ok"] = result == MusicResult::Ok || result == MusicResult::Nothing;
    answer["result"] = music_result_name(result);
    send_json(response, music_result_status(result), answer);
    return response;
  }

  send_json(response, 200, music_status(*music, settings, device_->now_ms()));
  return response;
}

}  // namespace vormelind
