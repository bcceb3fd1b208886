/*
 * Checks the network port the desktop gives the web API, first alone and then through AppDevice.
 * It reports a connection whose hostname is the loopback address with the port, finds no networks,
 * refuses firmware work, and turns a restart into a call of on_restart.
 */
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/app_device.h"
#include "core/build_id.h"
#include "core/platform_services.h"
#include "desktop/web/desktop_network.h"

namespace tavik {
namespace {

TEST(DesktopNetwork, StatusIsConnectedAtTheLocalWebAddress) {
  DesktopNetwork network;
  network.port = 48673;
  const vormelind::NetworkStatus status = network.status();
  EXPECT_FALSE(status.setup_mode);
  EXPECT_TRUE(status.connected);
  EXPECT_EQ(status.ssid, "");
  EXPECT_EQ(status.ip, "");
  EXPECT_EQ(status.rssi, 0);
  EXPECT_EQ(status.ap_ssid, "");
  EXPECT_EQ(status.ap_ip, "");
  EXPECT_EQ(status.hostname, "127.0.0.1:48673");

  network.port = 0;  // no port could be bound
  EXPECT_EQ(network.status().hostname, "127.0.0.1:0");
}

TEST(DesktopNetwork, ScanFindsNothingAndSucceeds) {
  DesktopNetwork network;
  // Filled beforehand to show that a scan empties the caller's list rather than adding to it.
  std::vector<vormelind::NetworkEntry> found = {{"cafe", -40, true}};
  EXPECT_TRUE(network.scan(found));
  EXPECT_TRUE(found.empty());
}

TEST(DesktopNetwork, NoFirmware) {
  DesktopNetwork network;
  EXPECT_FALSE(network.update_supported());
  EXPECT_STREQ(network.platform_name(), "desktop");

  vormelind::FirmwareInfo info;
  // Set beforehand to show that a refused query leaves the caller's record as it was.
  info.pending = true;
  EXPECT_FALSE(network.firmware_info(info));
  EXPECT_TRUE(info.pending);

  std::string error = "before";
  EXPECT_FALSE(network.rollback(&error));
  EXPECT_EQ(error, "not_supported");
  // The error text is optional; a null pointer is accepted.
  EXPECT_FALSE(network.rollback(nullptr));
}

TEST(DesktopNetwork, RestartRunsTheInstalledCallback) {
  DesktopNetwork network;
  network.restart();  // none installed: nothing happens
  int restarts = 0;
  network.on_restart = [&restarts] { ++restarts; };
  network.restart();
  // Connecting must not trigger the callback, so the count stays at one.
  network.connect();
  EXPECT_EQ(restarts, 1);
}

// What the web API sees of the desktop through the App's facade.
TEST(DesktopNetwork, ThroughTheFacade) {
  vormelind::App app;
  vormelind::AppPorts ports;
  ports.persist = false;
  app.start(ports);
  DesktopNetwork network;
  network.port = 48680;
  int restarts = 0;
  network.on_restart = [&restarts] { ++restarts; };
  vormelind::AppDevice device(&app, &network);

  EXPECT_EQ(device.network_status().hostname, "127.0.0.1:48680");
  EXPECT_STREQ(device.platform_name(), "desktop");
  EXPECT_FALSE(device.update_supported());
  EXPECT_STREQ(device.build_id(), vormelind::kBuildId);
  std::string error;
  EXPECT_FALSE(device.firmware_rollback(&error));
  EXPECT_EQ(error, "not_supported");
  vormelind::FirmwareInfo info;
  EXPECT_FALSE(device.firmware_info(info));
  EXPECT_EQ(device.voice(), nullptr);

  // A factory reset through the facade ends in the network's restart, which is how the desktop
  // program learns of it.
  device.factory_reset();
  EXPECT_EQ(restarts, 1);
}

}  // namespace
}  // namespace tavik
