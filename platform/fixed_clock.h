#pragma once

#include <ctime>

namespace sim {

// The fixed wall clock of the simulation options is a local time: the
// system's zone places it. Fills `fields` (weekday included) and returns
// the instant, -1 when the zone has no such local time.
std::time_t fixed_clock_time(std::tm& fields);

}  // namespace sim
