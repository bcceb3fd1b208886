#pragma once

#include <cstdint>
#include <string>

#include "core/ha_body_sink.h"
#include "core/ha_http_result.h"

namespace vormelind {

struct HaHttpRequest {
  std::string method;  // "POST" makes a POST, anything else a GET
  std::string url;
  std::string token;  // empty: no Authorization header
  std::string body;   // POST only
  uint64_t max_bytes = 0;
  // Marks an image download; called on the worker thread for a 200 answer
  // and may rewrite the result.
  void (*on_ok)(HaHttpResult& result) = nullptr;
  HaBodySink* sink = nullptr;
  bool option_flag = false;  // carried unchanged, never read here

  // Hands a finished 200 answer to the sink in pieces of at most
  // kSinkPieceBytes; does nothing without a sink or for another status.
  void deliver_body(HaHttpResult& result) const;

  static constexpr size_t kSinkPieceBytes = 2048;
};

}  // namespace vormelind
