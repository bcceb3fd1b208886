#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/timer_words.h"
#include "widgets/pixel_canvas.h"
#include "widgets/widget.h"

// What the timer tile shows, apart from how: the countdown, the bar, the
// blink, the phase and hint texts, the round dots and the phase picture.
// Everything is read from the timer service; nothing here changes it.
namespace vormelind {

class TimerService;

inline constexpr int kTimerDots = 8;
inline constexpr int32_t kPhaseArtCells = 12;
inline constexpr uint32_t kBreakColour = 0x7fd6a0;
inline constexpr uint32_t kModeLabelOnColour = 0x1b1338;  // on a lit mode button

enum class PhaseArt : uint8_t { Hourglass, Tomato, Cup };

// The hourglass for the plain timer, the tomato for work, the cup for breaks.
PhaseArt phase_art(TimerPhase phase);
// The art as CellPixels; "F" cells take the frame colour (0xRRGGBB), or
// stay transparent when it is 0.
std::array<CellPixel, kPhaseArtCells * kPhaseArtCells> phase_art_pixels(PhaseArt art,
                                                                        uint32_t frame_colour);

// Whole seconds still to run, rounded up; 0 once a finished timer waits to
// be acknowledged.
uint32_t shown_seconds(const TimerService& timer, uint32_t now_ms);
// "01:02".
std::string countdown_text(uint32_t seconds);
// The countdown blinks twice a second while paused or while an alert waits.
bool countdown_blink(const TimerService& timer, uint32_t now_ms);
// How many of `segments` bar segments are lit for the phase's progress.
int lit_segments(const TimerService& timer, uint32_t now_ms, int segments);
// Unlit segments: a quarter of the way from the panel to the dim colour.
uint32_t bar_off_colour(const WidgetTheme& theme, bool full);

struct TimerDot {
  bool shown = false;
  uint32_t fill = 0;
  int32_t border_width = 0;
  uint32_t border_colour = 0;
};

struct TimerFace {
  uint32_t phase_colour = 0;
  uint32_t time_colour = 0;
  std::string phase_text;
  uint32_t phase_text_colour = 0;
  std::string hint;
  PhaseArt art = PhaseArt::Hourglass;
  bool pomodoro = false;
  int rounds_shown = 0;  // dots in use, at most kTimerDots
  std::array<TimerDot, kTimerDots> dots;
  // Full page: the mode buttons of a running or paused timer are locked.
  bool mode_locked = false;
};

TimerFace timer_face(const TimerService& timer, const WidgetTheme& theme, bool full, bool english);

}  // namespace vormelind
