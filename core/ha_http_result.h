#pragma once

#include <string>

namespace vormelind {

struct HaHttpResult {
  int status = 0;  // 0: failed or rejected
  std::string body;
  std::string error;
};

// The transport dropped an answer longer than the request allowed: the
// server answered, and will answer as much again.
inline bool ha_too_large(const HaHttpResult& result) {
  return result.status == 0 && result.error == "too_large";
}

}  // namespace vormelind
