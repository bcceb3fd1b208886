#pragma once

#include "core/cal_http_request.h"
#include "core/cal_http_result.h"
#include "core/cal_sink.h"

namespace vormelind {

// Calendar downloads, streamed into a sink. The sink must stay valid, and
// untouched by other threads, until poll has answered true.
class CalTransport {
 public:
  virtual ~CalTransport() = default;
  virtual bool available() = 0;
  virtual bool start(const CalHttpRequest& request, CalSink* sink) = 0;
  virtual bool poll(CalHttpResult& result) = 0;
};

}  // namespace vormelind
