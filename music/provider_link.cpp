/*
 * Turns the outcome of a request into a link state, an error word and a back-off. A status of 0
 * stands for no HTTP answer, and only then is the transport's own error word looked at. Success or
 * a restart clears the failure count and the back-off, while fail and disable set a new pause end
 * over any earlier one.
 */
#include "music/provider_link.h"

#include <string_view>

#include "core/text_helpers.h"

namespace vormelind {
namespace {

constexpr uint8_t kMaxFailures = 250;
constexpr std::string_view kTransportWords[] = {"connect", "timeout",   "network", "dns",
                                                "tls",     "too_large", "init",    "curl_missing"};

bool is_transport_word(std::string_view word) {
  for (std::string_view known : kTransportWords) {
    if (word == known) return true;
  }
  return false;
}

}  // namespace

std::string provider_error_text(const HaHttpResult& result) {
  if (result.status == 401 || result.status == 403) return "unauthorized";
  if (result.status == 404) return "not_found";
  if (result.status != 0) return "http_" + std::to_string(result.status);
  if (is_transport_word(result.error)) return "unreachable:" + result.error;
  return "unreachable";
}

bool ProviderAccess::apply(bool new_enabled, const std::string& address,
                           const std::string& new_token, bool new_control) {
  std::string url;
  // A refused address is stored as empty, so replacing one refused address with another counts as
  // no change.
  if (!normalize_url(address, &url)) url.clear();
  // Compared before the fields are overwritten; control is left out, so switching it alone returns
  // false.
  const bool changed = url != base_url || new_token != token || new_enabled != enabled;
  enabled = new_enabled;
  base_url = std::move(url);
  token = new_token;
  control = new_control;
  return changed;
}

void ProviderLink::restart() {
  state_ = MusicProviderState::Connecting;
  error_.clear();
  failures_ = 0;
  backoff_ = false;
}

void ProviderLink::make_ok() {
  failures_ = 0;
  backoff_ = false;
  state_ = MusicProviderState::Ok;
  error_.clear();
}

void ProviderLink::fail(const HaHttpResult& result, uint32_t now_ms) {
  const bool unauthorized = result.status == 401 || result.status == 403;
  if (unauthorized) {
    state_ = MusicProviderState::Unauthorized;
  } else {
    state_ = result.status != 0 ? MusicProviderState::Error : MusicProviderState::Unreachable;
  }
  error_ = provider_error_text(result);
  // The delay is looked up with the count before this failure, so a first failure passes 0.
  pause_until(now_ms + (unauthorized ? kLongPauseMs : retry_delay_ms(failures_)));
  // Stopping at 250 keeps the 8-bit count from wrapping to 0, which would bring the first delay
  // back.
  if (failures_ < kMaxFailures) ++failures_;
}

void ProviderLink::answer_invalid() {
  state_ = MusicProviderState::Error;
  error_ = "invalid_answer";
}

void ProviderLink::answer_too_large(const HaHttpResult& result) {
  state_ = MusicProviderState::Unreachable;
  error_ = provider_error_text(result);
}

void ProviderLink::disable(uint32_t now_ms) {
  state_ = MusicProviderState::Disabled;
  error_ = "disabled";
  pause_until(now_ms + kLongPauseMs);
}

void ProviderLink::pause_until(uint32_t until_ms) {
  backoff_ = true;
  backoff_until_ms_ = until_ms;
}

}  // namespace vormelind
