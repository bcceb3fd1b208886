#pragma once

#include "widgets/widget.h"

namespace vormelind {

// The Home Assistant switch tile ("ha_switch"): small and full. A tap
// switches a light, switch, input boolean or fan, starts a scene or script,
// or presses a button. The caller owns the tile.
Widget* make_ha_switch_widget();

}  // namespace vormelind
