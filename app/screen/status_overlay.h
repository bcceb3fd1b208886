#pragma once

#include <cstdint>
#include <string>

#include "core/timer_words.h"

namespace vormelind {

// The overlay next to the character (the assistant row, the focus panel and
// the timer badge) as pure functions; the App places the objects.
inline constexpr size_t kBadgeTextBytes = 39;
inline constexpr int32_t kOverlayStackCells = 92;  // the stack line under the feet
inline constexpr int32_t kOffscreenY = -1000;

// "m:ss" and the phase word, e.g. "25:00 work" or "4:59 Pause"; minutes are
// not split into hours. English only for the language "en".
std::string badge_text(TimerState state, TimerPhase phase, uint32_t remaining_ms,
                       bool english);

// What the overlay's place depends on; while it stays the same nothing is
// moved.
std::string overlay_key(bool focus_shown, bool below, bool row_shown, uint32_t row_content,
                        const std::string& badge, const std::string* focus_text);

// A panel sized to its one-line label.
struct OverlayPanel {
  int32_t width = 0;       // pw, a multiple of 2s
  int32_t height = 0;      // ph, the smallest multiple of s that is at least line + 2s
  int32_t text_width = 0;  // tw
  bool dots = false;       // the text is wider than 84 cells
};

OverlayPanel overlay_panel(int32_t text_px, int32_t line_height, int32_t s);

}  // namespace vormelind
