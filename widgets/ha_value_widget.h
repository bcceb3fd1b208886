#pragma once

#include "widgets/widget.h"

namespace vormelind {

// The Home Assistant value tile ("ha_value"): small and full. Shows one
// entity's state as a number with its unit or as a word. The caller owns
// the tile.
Widget* make_ha_value_widget();

}  // namespace vormelind
