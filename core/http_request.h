#pragma once

#include <string>

namespace vormelind {

// One conditional GET of the weather forecast.
struct HttpRequest {
  std::string url;
  std::string user_agent;
  std::string if_modified_since;  // empty: unconditional
};

}  // namespace vormelind
