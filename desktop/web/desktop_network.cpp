/*
 * Answers the core's network calls with fixed results, save for the port in the host name and the
 * restart callback, both set from outside.
 */
#include "desktop/web/desktop_network.h"

namespace tavik {

vormelind::NetworkStatus DesktopNetwork::status() const {
  vormelind::NetworkStatus status;
  // Holds even while port is 0.
  status.connected = true;
  status.hostname = "127.0.0.1:" + std::to_string(port);
  return status;
}

bool DesktopNetwork::scan(std::vector<vormelind::NetworkEntry>& results) {
  results.clear();
  return true;
}

void DesktopNetwork::restart() {
  if (on_restart) on_restart();
}

bool DesktopNetwork::rollback(std::string* error) {
  if (error != nullptr) *error = "not_supported";
  return false;
}

}  // namespace tavik
