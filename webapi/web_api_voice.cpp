#include "assistant/voice_client.h"
#include "core/json.h"
#include "core/voice_config.h"
#include "webapi/web_api.h"

// The voice part's state and the check of a speech helper's address before
// it is saved. A device without a voice transport has no voice part.
namespace vormelind {

namespace {

Json voice_status(const VoiceClient& voice, const Settings& settings) {
  Json answer = Json::object();
  answer["available"] = true;
  answer["enabled"] = settings.modules.voice;
  answer["configured"] = !settings.voice.url.empty();
  answer["url"] = settings.voice.url;
  answer["state"] = voice_state_name(voice.state());
  answer["last_error"] = voice_error_name(voice.error());
  return answer;
}

Json voice_check_document(const VoiceCheck& check) {
  Json answer = Json::object();
  answer["started"] = check.started;
  answer["done"] = check.done;
  answer["ok"] = check.ok;
  if (check.done) answer["error"] = check.error;
  if (check.ok) {
    answer["version"] = check.version;
    answer["model"] = check.model;
    answer["device"] = check.device;
  }
  return answer;
}

// The body's "url" when it holds a non-empty text; a body that is not a
// JSON object, or has no such member, leaves the stored address in use.
const std::string* body_url(const std::string& text, Json& body) {
  if (text.empty() || json_parse(text, body) != JsonError::None || !body.is_object()) {
    return nullptr;
  }
  const Json* url = json_member(body, "url");
  if (!json_is_string(url) || url->get_ref<const std::string&>().empty()) return nullptr;
  return &url->get_ref<const std::string&>();
}

}  // namespace

ApiResponse WebApi::handle_voice(const ApiRequest& request) {
  VoiceClient* voice = device_->voice();
  if (voice == nullptr) return error_response(501, "not_supported");
  const Settings& settings = device_->settings();
  ApiResponse response;
  if (request.path != "/api/voice/test") {
    send_json(response, 200, voice_status(*voice, settings));
    return response;
  }
  if (request.method == "POST") {
    std::string url = settings.voice.url;
    Json body;
    if (const std::string* given = body_url(request.body, body)) {
      if (!normalize_voice_url(*given, &url)) return error_response(400, "invalid", "url", "invalid");
    }
    voice->start_check(url);
  }
  send_json(response, 200, voice_check_document(voice->check()));
  return response;
}

}  // namespace vormelind
