#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/field_error.h"
#include "webapi/api_records.h"
#include "webapi/device_control.h"
#include "webapi/static_file.h"

// The local JSON API and the settings page's files, behind one object that
// runs on the main thread and reaches the device only through DeviceControl.
namespace vormelind {

struct CharacterDef;

inline constexpr size_t kMaxApiBodyBytes = 16384;
inline constexpr size_t kMaxLoginTokens = 8;
inline constexpr int32_t kFailuresBeforeLockout = 5;
inline constexpr uint32_t kLockoutMs = 30000;

class WebApi {
 public:
  // What a request's credentials allow.
  enum class Access : uint8_t { Allowed, Refused, Locked };

  // Nothing is owned; everything outlives the WebApi.
  WebApi(DeviceControl* device, const CharacterDef* const* characters, size_t character_count,
         const StaticFile* static_files, size_t static_file_count);

  // "/api/..." goes to the router, every other path to the static files.
  ApiResponse handle_request(const ApiRequest& request);
  ApiResponse route_api(const ApiRequest& request);

  // --- Password, login and tokens ---
  // SHA-256 hex of salt ":" password.
  static std::string hash_password(std::string_view salt, std::string_view password);
  // A valid login token or the right "X-Password" (always Allowed without a
  // password). A wrong X-Password counts as a failed attempt; during a
  // lockout only a token passes.
  Access authorize(const ApiRequest& request);
  // authorize's answer as the routes give it: none when it passed, else the
  // refusal to send.
  std::optional<ApiResponse> access_refusal(const ApiRequest& request);
  // The right "X-Password" itself, for destructive routes; counted the same.
  Access check_password_header(const ApiRequest& request);
  bool password_matches(std::string_view password) const;
  void note_failed_attempt();
  // Whether a lockout runs; its remaining whole seconds when asked.
  bool lockout_remaining(uint32_t* seconds) const;
  std::string new_token();
  ApiResponse login(const ApiRequest& request);
  ApiResponse put_password(const ApiRequest& request);

  size_t token_count() const { return tokens_.size(); }

  // --- Route handlers ---
  ApiResponse logout(const ApiRequest& request);
  ApiResponse get_settings(const ApiRequest& request);
  ApiResponse put_settings(const ApiRequest& request);
  ApiResponse get_widgets(const ApiRequest& request);
  ApiResponse list_characters(const ApiRequest& request);
  ApiResponse get_info(const ApiRequest& request);
  ApiResponse get_modules(const ApiRequest& request);
  ApiResponse get_timezones(const ApiRequest& request);
  ApiResponse restart(const ApiRequest& request);
  // The coding assistant's hook events and its status document.
  ApiResponse post_event(const ApiRequest& request);
  ApiResponse get_claude(const ApiRequest& request);
  ApiResponse handle_timer(const ApiRequest& request);
  ApiResponse get_weather(const ApiRequest& request);
  ApiResponse get_ha(const ApiRequest& request);
  ApiResponse ha_test(const ApiRequest& request);
  ApiResponse ha_entities(const ApiRequest& request);
  ApiResponse ha_call(const ApiRequest& request);
  // "/api/calendar" and its test.
  ApiResponse handle_calendar(const ApiRequest& request);
  // "/api/music", its helper test and its player commands.
  ApiResponse handle_music(const ApiRequest& request);
  // Device routes: voice, memory, audio, adult scenes, network, firmware.
  ApiResponse handle_voice(const ApiRequest& request);
  ApiResponse handle_memory(const ApiRequest& request);
  ApiResponse handle_audio(const ApiRequest& request);
  ApiResponse handle_adult(const ApiRequest& request);
  ApiResponse put_wifi(const ApiRequest& request);
  ApiResponse wifi_scan(const ApiRequest& request);
  ApiResponse factory_reset(const ApiRequest& request);
  ApiResponse get_ota_status(const ApiRequest& request);
  ApiResponse post_ota(const ApiRequest& request);
  ApiResponse ota_rollback(const ApiRequest& request);
  // Every path outside "/api/".
  ApiResponse serve_page(const ApiRequest& request);
  // Routes whose handlers are not built yet.
  ApiResponse not_built(const ApiRequest& request);

 private:
  bool password_set() const;
  // The token after "Bearer ", empty without one.
  static std::string_view bearer_token(const ApiRequest& request);
  ApiResponse locked_response() const;
  // An Access as a route answers it: none when allowed, the lockout's
  // answer when locked, else the given error.
  std::optional<ApiResponse> refusal(Access access, int32_t refused_status,
                                     const char* refused_word) const;
  // The settings' own name, else the selected character's in the language.
  std::string display_name() const;
  // The assistant's status as GET "/api/info" shows it.
  Json claude_object(const ClaudeSessions& sessions) const;
  bool knows_character(std::string_view id) const;
  bool check_settings_member(const std::string& key, const Json& value, FieldError& error);
  bool check_modules(const Json& value, FieldError& error);
  // Routes that act on the device as a whole take the password itself as
  // well as a login: none when it passed, else the refusal to send.
  std::optional<ApiResponse> password_refusal(const ApiRequest& request);
  // Hex digits of the secure random source, 8 per word: salts and tokens.
  static std::string random_hex(int words);
  // A body that parses to an object whose "confirm" is the boolean true.
  static bool confirmed(const ApiRequest& request);
  Json adult_scene_state() const;
  // The memory document over the journal the device keeps.
  Json memory_document(const Journal& journal) const;

  DeviceControl* device_;
  const CharacterDef* const* characters_;
  size_t character_count_;
  const StaticFile* static_files_;
  size_t static_file_count_;
  std::vector<std::string> tokens_;  // least recently issued or used first
  int32_t failures_ = 0;             // consecutive failed attempts
  mutable bool locked_ = false;      // a lockout has been started
  uint32_t lock_start_ms_ = 0;
};

}  // namespace vormelind
