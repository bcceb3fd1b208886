#pragma once

#include <functional>

#include "webapi/api_records.h"

// Which part of the desktop program answers a request the web server
// handed to the main thread.
namespace tavik {

struct DesktopRoutes {
  using Handler = std::function<vormelind::ApiResponse(const vormelind::ApiRequest&)>;
  Handler test;     // paths under "/test/"; only they arrive in test mode
  Handler desktop;  // exactly "/api/desktop"
  Handler core;     // everything else: the web API and the page
};

// Main thread only. A successful "/api/info" object gains a last key
// "desktop" with the program's version and build, a successful
// "/api/timezones" object a last key "system_zone" with the name of the
// zone the computer's clock follows.
vormelind::ApiResponse route_desktop_api(const DesktopRoutes& routes,
                                         const vormelind::ApiRequest& request);

}  // namespace tavik
