#pragma once

#include "widgets/widget.h"

namespace vormelind {

// The timer tile ("timer"): small and full. Taps, holds, swipes and its
// buttons drive the timer service. The caller owns the tile.
Widget* make_timer_widget();

}  // namespace vormelind
