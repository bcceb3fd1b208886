#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/network_port.h"

namespace tavik {

// The desktop's network side: no Wi-Fi and no firmware. The device's host
// name is the local web address, and a restart lets the character leave
// the screen and come back. Main thread only.
class DesktopNetwork final : public vormelind::NetworkPort {
 public:
  vormelind::NetworkStatus status() const override;
  // A successful scan that found nothing.
  bool scan(std::vector<vormelind::NetworkEntry>& results) override;
  void connect() override {}
  void restart() override;
  bool update_supported() const override { return false; }
  const char* platform_name() const override { return "desktop"; }
  bool rollback(std::string* error) override;

  // The port the web server really listens on; 0 while none is bound.
  int32_t port = 0;
  std::function<void()> on_restart;
};

}  // namespace tavik
