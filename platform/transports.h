#pragma once

#include "core/cal_transport.h"
#include "core/ha_transport.h"
#include "core/http_fetcher.h"

// The process-wide transports, created on first call and destroyed at normal
// program end (after a running request has finished). The core borrows them.
namespace sim {

vormelind::HttpFetcher& weather_fetcher();
vormelind::HaTransport& ha_transport();     // Home Assistant, tag "ha"
vormelind::HaTransport& music_transport();  // all music traffic, tag "music"
vormelind::CalTransport& calendar_transport();

}  // namespace sim
