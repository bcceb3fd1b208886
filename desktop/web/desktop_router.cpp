#include "desktop/web/desktop_router.h"

#include <string>

#include "core/build_id.h"
#include "core/version.h"

namespace tavik {

vormelind::ApiResponse route_desktop_api(const DesktopRoutes& routes,
                                         const vormelind::ApiRequest& request) {
  const std::string& path = request.path;
  if (path.size() >= 6 && path.compare(0, 6, "/test/") == 0) return routes.test(request);
  if (path == "/api/desktop") return routes.desktop(request);
  vormelind::ApiResponse answer = routes.core(request);
  if (path == "/api/info" && answer.status == 200 && !answer.body.empty() &&
      answer.body.back() == '}') {
    answer.body.pop_back();
    answer.body += ",\"desktop\":\"";
    answer.body += vormelind::kDesktopVersion;
    answer.body += " (";
    answer.body += vormelind::kBuildId;
    answer.body += ")\"}";
  }
  return answer;
}

}  // namespace tavik
