#include "desktop/web/desktop_router.h"

#include <string>

#include "core/build_id.h"
#include "core/json.h"
#include "core/version.h"
#include "platform/system_zone.h"

namespace tavik {
namespace {

// A successful object answer gains one last key.
void append_key(vormelind::ApiResponse& answer, const char* key, const std::string& value) {
  std::string& body = answer.body;
  if (answer.status != 200 || body.size() < 2 || body.front() != '{' || body.back() != '}') return;
  body.pop_back();
  if (body.size() > 1) body += ',';
  body += vormelind::json_write(vormelind::Json(key));
  body += ':';
  body += vormelind::json_write(vormelind::Json(value));
  body += '}';
}

}  // namespace

vormelind::ApiResponse route_desktop_api(const DesktopRoutes& routes,
                                         const vormelind::ApiRequest& request) {
  const std::string& path = request.path;
  if (path.size() >= 6 && path.compare(0, 6, "/test/") == 0) return routes.test(request);
  if (path == "/api/desktop") return routes.desktop(request);
  vormelind::ApiResponse answer = routes.core(request);
  if (path == "/api/info") {
    append_key(answer, "desktop",
               std::string(vormelind::kDesktopVersion) + " (" + vormelind::kBuildId + ")");
  } else if (path == "/api/timezones") {
    // The calendar and every clock follow the computer's zone, not the
    // settings' one; the page says which it is.
    append_key(answer, "system_zone", sim::system_zone_name());
  }
  return answer;
}

}  // namespace tavik
