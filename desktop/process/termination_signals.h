#pragma once

// SIGTERM, SIGINT and SIGHUP (log-out, Ctrl+C, a closed terminal) ask the
// program to end in order; the main loop looks at the flag on every turn,
// and a signal wakes it through termination_fd().
namespace tavik {

void watch_termination_signals();
bool termination_requested();
// Readable once a signal came; -1 before watch_termination_signals.
int termination_fd();

}  // namespace tavik
