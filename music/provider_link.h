#pragma once

#include <cstdint>
#include <string>

#include "core/deadline.h"
#include "core/ha_http_result.h"
#include "core/music_words.h"

namespace vormelind {

// How soon players are read again: by what they do, soon after a command,
// and a while after an answer that could not be used.
inline constexpr uint32_t kPlayingPollMs = 4000;
inline constexpr uint32_t kPausedPollMs = 10000;
inline constexpr uint32_t kQuietPollMs = 15000;
inline constexpr uint32_t kAfterCommandPollMs = 700;

inline uint32_t poll_interval_ms(MusicState state) {
  if (state == MusicState::Playing) return kPlayingPollMs;
  if (state == MusicState::Paused) return kPausedPollMs;
  return kQuietPollMs;
}

// The error word of a failed request: "unauthorized", "not_found",
// "http_<status>", or "unreachable" with the transport's word when known.
std::string provider_error_text(const HaHttpResult& result);

// Where and how a provider reaches its source, as last configured.
struct ProviderAccess {
  bool enabled = false;
  std::string base_url;  // normalised; empty when the address was refused
  std::string token;
  bool control = true;

  // Takes new settings; true when the address, token or switch changed,
  // which starts the provider afresh.
  bool apply(bool new_enabled, const std::string& address, const std::string& new_token,
             bool new_control);
  bool complete() const { return !base_url.empty() && !token.empty(); }
};

// What a music provider knows about its link: the state shown to the user,
// the last error word and the back-off after failures. While the back-off
// runs no poll is sent; commands still go out.
class ProviderLink {
 public:
  // A refused token, or a helper that switched its interface off.
  static constexpr uint32_t kLongPauseMs = 300000;

  MusicProviderState state() const { return state_; }
  const std::string& error() const { return error_; }
  uint8_t failures() const { return failures_; }
  // An ended back-off is let go here: kept, it would read as running again
  // 2^31 ms later; one unread that long reads as further ahead than any.
  bool backing_off(uint32_t now_ms) {
    if (backoff_ && due_reached(now_ms, backoff_until_ms_, kLongPauseMs)) backoff_ = false;
    return backoff_;
  }

  // A changed address, token or switch: connecting, with a clean slate.
  void restart();
  // Applying unchanged settings ends a running back-off.
  void end_backoff() { backoff_ = false; }
  void make_ok();
  // Unauthorized (401, 403), unreachable (no answer) or error, with a
  // pause of 5, 10, 30, then 60 s, or 5 minutes for a refused token.
  void fail(const HaHttpResult& result, uint32_t now_ms);
  // A readable answer that says nothing usable; the back-off is kept.
  void answer_invalid();
  // An answer too large to take: the server answered, and will answer as
  // much again. Said, but neither counted nor paused, or one large player
  // would hold back every other.
  void answer_too_large(const HaHttpResult& result);
  // The helper switched its interface off: disabled for 5 minutes, not
  // counted as a failure.
  void disable(uint32_t now_ms);
  void clear_failures() { failures_ = 0; }

 private:
  void pause_until(uint32_t until_ms);

  MusicProviderState state_ = MusicProviderState::Off;
  std::string error_;
  uint8_t failures_ = 0;  // counts to 250 and stays there
  bool backoff_ = false;
  uint32_t backoff_until_ms_ = 0;
};

}  // namespace vormelind
