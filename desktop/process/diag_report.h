#pragma once

#include <string>
#include <vector>

#include "desktop/window/monitor_info.h"
#include "desktop/process/options.h"

namespace tavik {

// What "--diag" prints: one JSON object in the pretty form, then "\n".
// Instance and autostart facts are read from the system; the monitors are
// handed in, since listing them needs the GUI.
std::string diag_report(const Options& options, const std::vector<MonitorInfo>& monitors);

}  // namespace tavik
