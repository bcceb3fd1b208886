#pragma once

namespace sim {

// Every program calls this once at start-up, before any network or pipe
// I/O: a peer that closes early then gives a failed write (EPIPE) instead
// of ending the process. Children started through ProcessPipe get the
// default disposition back.
void ignore_sigpipe();

}  // namespace sim
