#pragma once

#include <cstdint>
#include <string>

#include "assistant/voice_transport.h"
#include "core/cal_transport.h"
#include "core/ha_transport.h"
#include "core/http_fetcher.h"

namespace vormelind {

// What the shell hands to App::start. The transports are borrowed: they are
// process-wide objects that outlive the App.
struct AppPorts {
  uint32_t seed = 0;     // 0: choose one
  bool persist = true;   // read and write the stored documents
  HttpFetcher* weather = nullptr;
  HaTransport* home_assistant = nullptr;
  VoiceTransport* voice = nullptr;  // none on the desktop
  CalTransport* calendar = nullptr;
  HaTransport* music = nullptr;
  std::string genre_base;  // empty: the default genre service
};

}  // namespace vormelind
