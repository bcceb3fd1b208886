#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "music/music_provider.h"

namespace vormelind::testing {

// A provider driven by hand, with a clock the test moves.
template <typename Provider>
class ProviderFixture : public ::testing::Test {
 protected:
  std::optional<HaHttpRequest> next() {
    HaHttpRequest request = preset_music_request();
    if (!provider.build_request(now, request)) return std::nullopt;
    return request;
  }

  // The path of the next request from "/api/" on; "" when none is due.
  std::string next_path() {
    std::optional<HaHttpRequest> request = next();
    return request ? request->url.substr(request->url.find("/api/")) : "";
  }

  void answer(int status, const std::string& body = "", const std::string& error = "") {
    provider.on_response(HaHttpResult{status, body, error}, now, 0);
  }

  // Remembers whether the provider found nothing to do.
  bool command(MusicCommand command, int32_t value = -1, const std::string& id = "") {
    bool nothing = true;
    const bool ok = provider.control(id.empty() ? default_id : id, command, value, now, nothing);
    last_nothing = nothing;
    return ok;
  }

  Provider provider;
  uint32_t now = 1000;
  bool last_nothing = false;
  std::string default_id;
};

}  // namespace vormelind::testing
