#pragma once

#include "core/cal_transport.h"
#include "core/ha_transport.h"
#include "core/http_fetcher.h"

// The process-wide transports, created on first call and destroyed at normal
// program end (after a running request has finished). The core borrows them.
namespace sim {

vormelind::HttpFetcher& weather_fetcher();

}  // namespace sim
