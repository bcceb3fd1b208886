/*
 * Checks that the base class's firmware_info, which MinimalPort does not override, returns false
 * and leaves the struct it is given as it was.
 */
#include "core/network_port.h"

#include <gtest/gtest.h>

namespace vormelind {
namespace {

class MinimalPort : public NetworkPort {
 public:
  NetworkStatus status() const override { return {}; }
  bool scan(std::vector<NetworkEntry>& results) override {
    results.clear();
    return true;
  }
  void connect() override {}
  void restart() override {}
  bool update_supported() const override { return false; }
  const char* platform_name() const override { return "test"; }
  bool rollback(std::string* error) override {
    if (error != nullptr) *error = "not_supported";
    return false;
  }
};

TEST(NetworkPort, FirmwareInfoDefaultsToNothingToReport) {
  MinimalPort port;
  FirmwareInfo info;
  // Marker values go in first, so a base implementation that reset the struct before returning
  // false would be noticed.
  info.pending = true;
  info.waiting_for = "kept";
  EXPECT_FALSE(static_cast<NetworkPort&>(port).firmware_info(info));
  EXPECT_TRUE(info.pending);
  EXPECT_EQ(info.waiting_for, "kept");
}

}  // namespace
}  // namespace vormelind
