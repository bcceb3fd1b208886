#pragma once

#include <cstdint>
#include <string>

namespace vormelind {

struct CalHttpResult {
  int status = 0;  // 0: none obtained, or rejected as too large
  std::string error;
  uint64_t bytes = 0;  // body bytes passed to the sink
};

}  // namespace vormelind
