#pragma once

#include <string>

namespace sim {

// The name of the zone the system's local time follows, as a user would
// recognise it: "Europe/Berlin", a POSIX rule the TZ variable gives, or
// "UTC" where the C library falls back to it.
std::string system_zone_name();

}  // namespace sim
