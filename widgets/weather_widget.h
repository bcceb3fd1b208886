#pragma once

#include "widgets/widget.h"

namespace vormelind {

// The weather tile ("weather"): small and full. The caller owns the tile.
Widget* make_weather_widget();

}  // namespace vormelind
