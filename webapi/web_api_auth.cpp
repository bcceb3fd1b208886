/*
 * Decides whether a request may pass, by a login token or by a password in its header, and handles
 * login and the change of password. authorize tries the token first and falls back to the header
 * check; the refusal methods turn the verdict into a finished answer or into nothing. Wrong
 * guesses by header, login or password change go through note_failed_attempt and so share one
 * count and one lockout. The tokens are kept in order of use, the most recent last. With no
 * password stored, these checks let requests through.
 */
#include <algorithm>
#include <cstdio>

#include "core/json.h"
#include "core/platform_services.h"
#include "core/sha256.h"
#include "core/text_helpers.h"
#include "webapi/web_api.h"

// Passwords, login tokens and the lockout after repeated wrong guesses.
namespace vormelind {

namespace {

constexpr std::string_view kBearer = "Bearer ";
constexpr size_t kMinPasswordBytes = 6;
constexpr size_t kMaxPasswordBytes = 64;

}  // namespace

std::string WebApi::random_hex(int words) {
  std::string text;
  char part[9];
  for (int i = 0; i < words; ++i) {
    // Each word gives exactly eight digits with leading zeros, so 0x2a becomes "0000002a" and the
    // length depends on words alone. The ninth byte of part holds the terminating zero.
    std::snprintf(part, sizeof part, "%08x", sim::secure_random_u32());
    text += part;
  }
  return text;
}

// The text hashed is salt, colon, password, such as "ab:secret". Stored hashes depend on this
// layout; changing it would make existing passwords fail.
std::string WebApi::hash_password(std::string_view salt, std::string_view password) {
  std::string text;
  text.reserve(salt.size() + 1 + password.size());
  text.append(salt).append(":").append(password);
  return sha256_hex(text);
}

// The result points into the request's own string and must not outlive it. It is empty when the
// header does not start with exactly "Bearer ".
std::string_view WebApi::bearer_token(const ApiRequest& request) {
  if (!request.authorization.starts_with(kBearer)) return {};
  return std::string_view(request.authorization).substr(kBearer.size());
}

bool WebApi::password_set() const { return !device_->settings().security.password_hash.empty(); }

bool WebApi::password_matches(std::string_view password) const {
  const SecuritySection& security = device_->settings().security;
  // With no password stored anything matches, so the callers here ask password_set first.
  if (security.password_hash.empty()) return true;
  return equal_constant_time(hash_password(security.salt, password), security.password_hash);
}

void WebApi::note_failed_attempt() {
  ++failures_;
  if (failures_ < kFailuresBeforeLockout) return;
  locked_ = true;
  lock_start_ms_ = device_->now_ms();
  // The count starts over with the lock, so a full set of attempts is available once the lockout
  // has ended.
  failures_ = 0;
}

bool WebApi::lockout_remaining(uint32_t* seconds) const {
  if (!locked_) return false;
  // Elapsed time, so that the lockout ends even across a clock wrap.
  uint32_t elapsed_ms = device_->now_ms() - lock_start_ms_;
  // Unsigned subtraction carries on over the wrap: a start at 4294967000 and a clock now at 704
  // give 1000 ms.
  if (elapsed_ms >= kLockoutMs) {
    // Forget it, or the difference comes round again 49.7 days later.
    locked_ = false;
    return false;
  }
  // Rounded up, so 1 ms left is told as 1 s and 1001 ms as 2 s; while locked it is never 0.
  // Callers that only want the yes or no pass nullptr.
  if (seconds != nullptr) *seconds = (kLockoutMs - elapsed_ms + 999) / 1000;
  return true;
}

ApiResponse WebApi::locked_response() const {
  uint32_t seconds = 0;
  // Should the lockout run out between the caller's check and this one, seconds stays 0 and the
  // client may retry at once.
  lockout_remaining(&seconds);
  ApiResponse response;
  send_json(response, 429, Json{{"error", "locked"}, {"retry_after_s", seconds}});
  return response;
}

std::string WebApi::new_token() {
  // The front entry is the one unused for longest, because authorize moves a token to the back
  // whenever it is used.
  if (tokens_.size() >= kMaxLoginTokens) tokens_.erase(tokens_.begin());
  tokens_.push_back(random_hex(4));
  return tokens_.back();
}

// A wrong X-Password counts as a failed login on every route, and the
// lockout refuses even the right one: uncounted, the header would answer
// unlimited guesses about the password.
WebApi::Access WebApi::check_password_header(const ApiRequest& request) {
  if (!password_set()) return Access::Allowed;
  // Comes before the test for an empty header, so during a lockout a request without a password is
  // told to wait as well.
  if (lockout_remaining(nullptr)) return Access::Locked;
  // No password is no guess, so it is refused without being counted.
  if (request.password.empty()) return Access::Refused;
  if (password_matches(request.password)) {
    failures_ = 0;
    return Access::Allowed;
  }
  note_failed_attempt();
  return Access::Refused;
}

// An empty result means that the request may go on.
std::optional<ApiResponse> WebApi::refusal(Access access, int32_t refused_status,
                                           const char* refused_word) const {
  switch (access) {
    case Access::Allowed:
      return std::nullopt;
    case Access::Refused:
      return error_response(refused_status, refused_word);
    case Access::Locked:
      return locked_response();
  }
  return std::nullopt;
}

// Looks at the password header only, so a login token does not satisfy it; access_refusal accepts
// either.
std::optional<ApiResponse> WebApi::password_refusal(const ApiRequest& request) {
  return refusal(check_password_header(request), 403, "password_required");
}

std::optional<ApiResponse> WebApi::access_refusal(const ApiRequest& request) {
  return refusal(authorize(request), 401, "unauthorized");
}

WebApi::Access WebApi::authorize(const ApiRequest& request) {
  if (!password_set()) return Access::Allowed;
  // A matching token returns before the lockout is looked at, so clients already logged in keep
  // working during one. An unknown token is not counted and falls through to the password header.
  if (const std::string_view token = bearer_token(request); !token.empty()) {
    // Every entry is compared, so the time taken does not tell which matched.
    auto match = tokens_.end();
    for (auto it = tokens_.begin(); it != tokens_.end(); ++it) {
      // The comparison has to stand first: behind the && it would be skipped once a match was
      // found.
      if (equal_constant_time(*it, token) && match == tokens_.end()) match = it;
    }
    if (match != tokens_.end()) {
      // Moves the used token to the back and keeps the order of the rest: using A in A, B, C
      // leaves B, C, A.
      std::rotate(match, match + 1, tokens_.end());
      return Access::Allowed;
    }
  }
  return check_password_header(request);
}

ApiResponse WebApi::login(const ApiRequest& request) {
  if (lockout_remaining(nullptr)) return locked_response();
  ApiResponse response;
  if (!password_set()) {
    send_json(response, 200, Json{{"token", ""}, {"password_set", false}});
    return response;
  }
  Json body;
  const Json* password = nullptr;
  if (json_parse(request.body, body) == JsonError::None) password = json_member(body, "password");
  // A body that does not parse leaves password null and ends here too. Neither case counts as a
  // wrong guess.
  if (!json_is_string(password)) return error_response(400, "invalid_json");
  if (!password_matches(password->get_ref<const std::string&>())) {
    note_failed_attempt();
    return error_response(403, "wrong_password");
  }
  failures_ = 0;
  send_json(response, 200, Json{{"token", new_token()}});
  return response;
}

ApiResponse WebApi::put_password(const ApiRequest& request) {
  Json body;
  if (json_parse(request.body, body) != JsonError::None || !body.is_object()) {
    return error_response(400, "invalid_json");
  }
  if (password_set()) {
    if (lockout_remaining(nullptr)) return locked_response();
    const Json* current = json_member(body, "current");
    // Unlike in login, a "current" that is not a string counts as a failed attempt here.
    if (!json_is_string(current) || !password_matches(current->get_ref<const std::string&>())) {
      note_failed_attempt();
      return error_response(403, "wrong_password", "current");
    }
  }
  const Json* fresh = json_member(body, "new");
  if (!json_is_string(fresh)) return error_response(400, "invalid", "new", "type");
  const std::string& password = fresh->get_ref<const std::string&>();
  // An empty new password is allowed and removes the protection; any other must have 6 to 64
  // bytes.
  if (!password.empty() &&
      (password.size() < kMinPasswordBytes || password.size() > kMaxPasswordBytes)) {
    return error_response(400, "invalid", "new", "range");
  }

  Settings settings = device_->settings();
  if (password.empty()) {
    settings.security.salt.clear();
    settings.security.password_hash.clear();
  } else {
    settings.security.salt = random_hex(2);
    settings.security.password_hash = hash_password(settings.security.salt, password);
  }
  if (!device_->apply_settings(settings)) return error_response(500, kSaveFailed);
  // Logins made under the old password end here, but only once the new one is saved; a failed save
  // leaves them valid.
  tokens_.clear();

  ApiResponse response;
  // Has to follow the clearing, or the caller's fresh token would be lost with the old ones.
  std::string token = password.empty() ? std::string() : new_token();
  send_json(response, 200,
            Json{{"ok", true}, {"password_set", !password.empty()}, {"token", token}});
  return response;
}

}  // namespace vormelind
