#pragma once

#include "widgets/widget.h"

namespace vormelind {

// The calendar tile ("calendar"): small and full. The caller owns the tile.
Widget* make_calendar_widget();

}  // namespace vormelind
