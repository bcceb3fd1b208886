#pragma once

#include <cstdint>

// How long the user has not touched mouse or keyboard, from the X server's
// screen-saver extension.
namespace tavik {

// False when that is unknown: not on X11, or the server lacks the extension.
bool user_idle_ms(uint32_t& idle_ms);

}  // namespace tavik
