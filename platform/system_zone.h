#pragma once

#include <string>

namespace sim {

// How far from UTC a rule for the computer's zone reaches: the C library
// cuts a zone's hours past 24 to 24, though the core reads up to 167.
inline constexpr long kLibraryMaxZoneOffsetHours = 24;

// The name of the zone the system's local time follows, as a user would
// recognise it: "Europe/Berlin", a POSIX rule the TZ variable gives, or
// "UTC" where the C library falls back to it.
std::string system_zone_name();

// For the start of a program, before anything reads the local time: where
// TZ (or /etc/localtime) names a zone file that is damaged, or something
// that is no file, the process runs on UTC and the C library never opens
// it (its own reader asserts on some damage). Gives the path refused, or
// nothing when the zone stays as it is.
std::string run_on_utc_if_the_zone_file_is_refused();

}  // namespace sim
