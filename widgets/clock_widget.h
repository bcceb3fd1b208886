#pragma once

#include "widgets/widget.h"

namespace vormelind {

// The clock tile ("clock"): small, wide and full. The caller owns the tile.
Widget* make_clock_widget();

}  // namespace vormelind
