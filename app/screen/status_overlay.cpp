/*
 * Turns the overlay's state into the badge text, a comparison key and a panel size. The badge text
 * goes into the key, so a running timer changes the key once a second and not on every turn.
 * Nothing here touches the screen.
 */
#include "app/screen/status_overlay.h"

#include <algorithm>
#include <cstdio>

#include "app/screen/screen_grid.h"
#include "app/screen/speech_bubble.h"

namespace vormelind {
namespace {

const char* phase_word(TimerState state, TimerPhase phase, bool english) {
  // Paused wins over the phase, so a paused break reads as paused.
  if (state == TimerState::Paused) return english ? " paused" : " hält";
  switch (phase) {
    case TimerPhase::Work:
      return english ? " work" : " Arbeit";
    case TimerPhase::ShortBreak:
    case TimerPhase::LongBreak:
      return english ? " break" : " Pause";
    case TimerPhase::Timer:
      break;
  }
  return "";
}

}  // namespace

std::string badge_text(TimerState state, TimerPhase phase, uint32_t remaining_ms,
                       bool english) {
  // Whole seconds rounded up, so the badge shows 0:00 only when time is up.
  const uint32_t secs = static_cast<uint32_t>((uint64_t{remaining_ms} + 999) / 1000);
  char text[kBadgeTextBytes + 1];
  // 90,500 ms becomes 91 s and reads "1:31"; an hour reads "60:00". A text too long for the buffer
  // is cut.
  std::snprintf(text, sizeof text, "%u:%02u%s", secs / 60, secs % 60,
                phase_word(state, phase, english));
  return text;
}

std::string overlay_key(bool focus_shown, bool below, bool row_shown, uint32_t row_content,
                        const std::string& badge, const std::string* focus_text) {
  // Asked on every turn: built without formatting.
  std::string key;
  key += focus_shown ? '1' : '0';
  key += below ? '1' : '0';
  key += row_shown ? '1' : '0';
  key += std::to_string(row_content);
  // The bar keeps neighbours apart: row content 1 with "25:00" must not equal 12 with "5:00".
  key += '|';
  key += badge;
  key += '|';
  if (focus_shown && focus_text != nullptr) key += *focus_text;
  return key;
}

OverlayPanel overlay_panel(int32_t text_px, int32_t line_height, int32_t s) {
  OverlayPanel panel;
  const int32_t widest = kBubbleWrapCells * s;
  panel.dots = text_px > widest;
  panel.text_width = std::min(text_px, widest);
  // Gives the smallest multiple of 2s that leaves 6s beside the text: at scale 3, 100 px of text
  // makes a 120 px panel.
  panel.width = round_down(panel.text_width + 8 * s - 1, 2 * s);
  panel.height = round_down(line_height + 3 * s - 1, s);
  return panel;
}

}  // namespace vormelind
