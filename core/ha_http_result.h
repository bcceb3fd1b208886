#pragma once

#include <string>

namespace vormelind {

struct HaHttpResult {
  int status = 0;  // 0: failed or rejected
  std::string body;
  std::string error;
};

}  // namespace vormelind
