#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/firmware_words.h"

namespace vormelind {

struct NetworkStatus {
  bool setup_mode = false;
  bool connected = false;
  std::string ssid;
  std::string ip;
  int32_t rssi = 0;
  std::string ap_ssid;
  std::string ap_ip;
  std::string hostname;
};

// One network found by a scan.
struct NetworkEntry {
  std::string ssid;
  int32_t rssi = 0;
  bool secured = false;
};

// One firmware partition of a device.
struct PartitionInfo {
  bool present = false;
  std::string label;
  bool has_image = false;
  FirmwareState state = FirmwareState::Unknown;
  std::string firmware_id;
  std::string framework_version;
  std::string build;
};

// The firmware images of a device; only a device's port fills it.
struct FirmwareInfo {
  PartitionInfo running;
  PartitionInfo other;
  FirmwareState boot_state = FirmwareState::Unknown;
  bool pending = false;     // the running image is on probation
  std::string waiting_for;  // what the probation still waits for
  int32_t confirm_in_ms = 0;
  int32_t give_up_in_ms = 0;
  bool rollback_possible = false;
  bool can_boot_other = false;
};

// The network side of the device (Wi-Fi, firmware, restart); the desktop has
// its own implementation with neither Wi-Fi nor firmware.
class NetworkPort {
 public:
  virtual ~NetworkPort() = default;

  virtual NetworkStatus status() const = 0;
  // Fills results with the networks found; false when the scan failed.
  virtual bool scan(std::vector<NetworkEntry>& results) = 0;
  // Joins the network of the Wi-Fi settings applied just before.
  virtual void connect() = 0;
  virtual void restart() = 0;
  virtual bool update_supported() const = 0;
  virtual const char* platform_name() const = 0;
  // A port without firmware state leaves info alone.
  virtual bool firmware_info(FirmwareInfo& /*info*/) const { return false; }
  // error, when given, receives an error word on failure.
  virtual bool rollback(std::string* error) = 0;
};

}  // namespace vormelind
