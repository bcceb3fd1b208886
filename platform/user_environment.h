#pragma once

#include <string>
#include <vector>

// The environment the user started the program with. The program sets
// variables for itself (its toolkit's settings, a bus address); what it
// starts gets the user's own instead.
namespace sim {

// Takes the snapshot, with the soft limit on open descriptors the program
// was started with; call first thing in main, before any variable or limit
// is set. Later calls keep the first snapshot.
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

// Gives this process the snapshot's descriptor limit back: for a child between fork and exec,
// where only calls safe in a signal handler may run, which this is.
void give_started_descriptor_limit();

}  // namespace sim
