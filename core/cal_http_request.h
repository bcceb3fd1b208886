#pragma once

#include <cstdint>
#include <string>

namespace vormelind {

struct CalHttpRequest {
  std::string url;
  std::string token;  // empty for iCalendar addresses
  uint64_t max_bytes = 0;  // most body bytes the sink may receive
};

}  // namespace vormelind
