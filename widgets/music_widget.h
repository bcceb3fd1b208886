#pragma once

#include "widgets/widget.h"

namespace vormelind {

// The music tile ("music"): small and full. Shows the current player with
// its cover, sends player commands, and gives way to a clock while no music
// plays. The caller owns the tile.
Widget* make_music_widget();

}  // namespace vormelind
