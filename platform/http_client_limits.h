#pragma once

#include <atomic>
#include <cstdint>

// What the built-in HTTP client does not limit by itself: the size of an
// answer's headers and the time of a whole request.
namespace sim {

struct HttpClientLimits {
  // curl's own cap is about 300 KB.
  std::atomic<uint64_t> max_header_bytes{256 * 1024};
  // The same totals as the transports' curl paths.
  std::atomic<uint32_t> ha_total_ms{15000};
  std::atomic<uint32_t> calendar_total_ms{60000};
};

// Process-wide; tests make them small.
HttpClientLimits& http_client_limits();

}  // namespace sim
