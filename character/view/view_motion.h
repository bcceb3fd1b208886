#pragma once

#include <cstdint>

namespace vormelind {

// One glide step of the canvas shift: toward 0 by |v| / 3 + 1, never past it.
int32_t glide_toward_zero(int32_t v);

// The music sway's phase e ms after a beat of the given period: 0 the dip,
// 1 the lean, 2 over.
int32_t beat_phase(int32_t elapsed_ms, int32_t period_ms);

}  // namespace vormelind
