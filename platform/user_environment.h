#pragma once

#include <string>
#include <vector>

// The environment the user started the program with. The program sets
// variables for itself (its toolkit's settings, a bus address); what it
// starts gets the user's own instead.
namespace sim {

// Takes the snapshot; call first thing in main, before any variable is set.
// Later calls keep the first snapshot.
void keep_user_environment();
// The snapshot as "NAME=value" entries; the current environment before
// keep_user_environment.
std::vector<std::string> user_environment();
// One variable of the snapshot, empty when it is not set there; the current
// environment's before keep_user_environment.
std::string user_variable(const char* name);
// The same as a null-terminated array for exec and spawn calls; valid for
// the process's lifetime once the snapshot is taken.
char* const* user_environ();

}  // namespace sim
