#pragma once

#include "core/http_request.h"
#include "core/http_result.h"

namespace vormelind {

// The weather download. One request at a time: start it on the main thread,
// then poll on later ticks until the result is handed over (exactly once).
class HttpFetcher {
 public:
  virtual ~HttpFetcher() = default;
  virtual bool available() = 0;
  virtual bool start(const HttpRequest& request) = 0;
  virtual bool poll(HttpResult& result) = 0;
};

}  // namespace vormelind
