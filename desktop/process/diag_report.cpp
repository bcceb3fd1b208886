/*
 * Gathers what the program would use and what it finds on the system into one JSON text. It
 * combines the options, the data folder, the autostart entry, a probe for running instances and
 * the monitors handed in. The data folder is only named here, not created or entered.
 */
#include "desktop/process/diag_report.h"

#include "core/json.h"
#include "core/build_id.h"
#include "core/version.h"
#include "desktop/process/autostart.h"
#include "desktop/process/data_folder.h"
#include "desktop/process/single_instance.h"

namespace tavik {

using vormelind::Json;

std::string diag_report(const Options& options, const std::vector<MonitorInfo>& monitors) {
  bool legacy = false;
  // A folder given in the options skips the lookup, so `legacy` stays false then.
  std::string folder = options.data.empty() ? data_folder(&legacy) : options.data;
  std::string command;
  bool autostart = autostart_enabled(&command);
  std::string runtime = runtime_folder();

  Json report = Json::object();
  report["version"] = vormelind::kDesktopVersion;
  report["build"] = vormelind::kBuildId;
  report["product"] = vormelind::kProductName;
  report["data"] = folder;
  report["data_legacy"] = legacy;
  report["port"] = options.port;
  report["autostart"] = autostart;
  report["autostart_command"] = command;
  report["packaged"] = false;  // no packaged identity on this system
  // Both instance names are probed in the same runtime folder, so an older program still running
  // shows up separately.
  report["running"] = instance_reachable(runtime, kInstanceName);
  report["legacy_running"] = instance_reachable(runtime, kOlderInstanceName);
  Json list = Json::array();
  for (const MonitorInfo& monitor : monitors) {
    Json entry = Json::object();
    entry["device"] = monitor.device;
    entry["dpi"] = monitor.dpi;
    entry["primary"] = monitor.primary;
    // Edges in the order left, top, right, bottom, not a position with a size.
    entry["work"] = Json::array({monitor.work.left, monitor.work.top, monitor.work.right,
                                 monitor.work.bottom});
    list.push_back(std::move(entry));
  }
  report["monitors"] = std::move(list);
  return vormelind::json_write_pretty(report) + "\n";
}

}  // namespace tavik
