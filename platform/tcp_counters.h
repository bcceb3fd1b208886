#pragma once

#include <cstdint>

namespace sim {

// Bytes the peer has delivered on a connected TCP socket so far (the
// kernel's count); 0 when the kernel cannot tell.
uint64_t tcp_bytes_received(int socket);

}  // namespace sim
