#pragma once

#include "core/ha_http_request.h"
#include "core/ha_http_result.h"

namespace vormelind {

// Home Assistant and music traffic. One request at a time: start on the main
// thread, poll on later ticks until the result is handed over (exactly once).
// The request's sink and image callback run on the transport's worker thread.
class HaTransport {
 public:
  virtual ~HaTransport() = default;
  virtual bool available() = 0;
  virtual bool start(const HaHttpRequest& request) = 0;
  virtual bool poll(HaHttpResult& result) = 0;
};

}  // namespace vormelind
