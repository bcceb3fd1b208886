/*
 * Serves the settings page from a table of built-in files and, during set-up, leads browsers to
 * the device's own address. The foreign host is dealt with first, whatever the method; then come
 * the method check and the search by exact path. A path not in the table ends in a redirect during
 * set-up and in a 404 otherwise.
 */
#include <string_view>

#include "webapi/web_api.h"

// The settings page's compiled-in files, and on a device in access-point
// set-up the redirect of browsers that arrive under a foreign host name.
namespace vormelind {

namespace {

// The host of a "Host" value: everything before the first ":".
std::string_view host_name(std::string_view host) { return host.substr(0, host.find(':')); }

ApiResponse redirect_to_setup(const NetworkStatus& network, const char* body) {
  ApiResponse response;
  // 302 is a temporary redirect, so browsers do not keep it for the time after set-up.
  response.status = 302;
  response.content_type = "text/plain";
  response.body = body;
  response.location = "http://" + network.ap_ip + "/";
  return response;
}

bool is_own_host(std::string_view host, const NetworkStatus& network) {
  // Expects a host without its port, so the device's own name is cut at the colon in the same way:
  // "device:8080" compares as "device".
  return host == network.ap_ip || host == network.ip || host == host_name(network.hostname) ||
         host == "localhost" || host == "127.0.0.1";
}

}  // namespace

ApiResponse WebApi::serve_page(const ApiRequest& request) {
  const NetworkStatus network = device_->network_status();
  const bool in_setup = network.setup_mode && !network.ap_ip.empty();
  const std::string_view host = host_name(request.host);
  // A request without a host is not taken for a foreign one and is served normally.
  if (in_setup && !host.empty() && !is_own_host(host, network)) {
    return redirect_to_setup(network, "setup");
  }
  if (request.method != "GET" && request.method != "HEAD") {
    return error_response(405, "method_not_allowed");
  }

  std::string_view path = request.path;
  if (path == "/") path = "/index.html";
  for (size_t i = 0; i < static_file_count_; ++i) {
    const StaticFile& file = static_files_[i];
    if (path != file.path) continue;
    ApiResponse response;
    response.content_type = file.content_type;
    response.data = file.data;
    response.size = file.size;
    response.gzip = file.gzip != 0;
    response.cacheable = file.cacheable != 0;
    return response;
  }

  // Reached with the device's own host or none, so an unknown path leads to the start page.
  if (in_setup) return redirect_to_setup(network, "");
  ApiResponse response;
  response.status = 404;
  response.content_type = "text/plain; charset=utf-8";
  response.body = "not found";
  return response;
}

}  // namespace vormelind
