#pragma once

// SIGTERM, SIGINT and SIGHUP (log-out, Ctrl+C, a closed terminal) ask the
// program to end in order; the main loop looks at the flag on every turn.
namespace tavik {

void watch_termination_signals();
bool termination_requested();

}  // namespace tavik
