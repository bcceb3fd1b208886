#pragma once

#include "core/cal_http_request.h"
#include "core/cal_sink.h"
#include "core/cal_http_result.h"
#include "core/ha_http_request.h"
#include "core/ha_http_result.h"
#include "platform/http_client_limits.h"

// The built-in plain-http client (cpp-httplib) sits in a module of its own,
// opened at the first request: the packaged library brings OpenSSL with it,
// some 3.5 MB in memory for a client that many users never need. Programs
// that link the client in (the tests) use it from there instead.
namespace sim {

struct BuiltinHttp {
  // Plain http only; the body is limited while it arrives.
  void (*ha_request)(const vormelind::HaHttpRequest& request, const HttpClientLimits& limits,
                     vormelind::HaHttpResult& result);
  // Plain http with a token; redirects followed on the same origin only.
  void (*calendar_request)(const vormelind::CalHttpRequest& request, vormelind::CalSink* sink,
                           const HttpClientLimits& limits, vormelind::CalHttpResult& result);
};

// The client, loaded on the first call from any thread; null when the
// module is missing.
const BuiltinHttp* builtin_http();

// The module's file name, beside the program or in ../lib/quillop.
inline constexpr char kBuiltinHttpModule[] = "quillop_http.so";

}  // namespace sim

// The module's one entry point.
extern "C" const sim::BuiltinHttp* quillop_builtin_http();
