/*
 * Computes the timer tile's contents from the timer service and the current time, without keeping
 * state or touching UI objects. timer_face gathers what follows from the timer's state: colours,
 * texts, hint and round dots, in a full or a small form. shown_seconds, countdown_blink and
 * lit_segments also take now_ms, because their results move on while that state stays the same.
 * phase_art_pixels turns letter drawings into the cells a pixel canvas paints.
 */
#include "widgets/timer_content.h"

#include <algorithm>

#include "assistant/timer_service.h"
#include "widgets/tile_kit.h"

namespace vormelind {
namespace {

constexpr uint32_t kBlinkHalfPeriodMs = 500;
constexpr uint32_t kSmallOffColourWithoutPanel = 0x333333;

using ArtRows = const char* const[kPhaseArtCells];

// Each string is one row of twelve letters, and art_pixel maps each letter to a colour. A letter
// without a case there, such as '.', becomes a transparent cell.
constexpr ArtRows kHourglass = {
    ".FFFFFFFFFF.", "..F......F..", "..F.YYYY.F..", "...F.YY.F...", "....F..F....", ".....FF.....",
    ".....FF.....", "....F.YF....", "...F..Y.F...", "..F.YYYY.F..", "..FYYYYYYF..", ".FFFFFFFFFF.",
};
constexpr ArtRows kTomato = {
    "....GG.G....", ".....GGG....", "...RRGRRR...", "..RRRRRRRR..", ".RRRRRRRRRR.", ".RWRRRRRRRR.",
    ".RWRRRRRRRS.", ".RRRRRRRRRS.", ".RRRRRRRRSS.", "..RRRRRRSS..", "...RSSSSS...", "............",
};
constexpr ArtRows kCup = {
    "...s..s.....", "....s..s....", "...s..s.....", "............", ".CCCCCCCC...", ".CCCCCCCCCC.",
    ".CCCCCCCC.C.", ".CCCCCCCC.C.", ".CCCCCCCCCC.", "..BCCCCCB...", "...BBBBB....", "............",
};

CellPixel art_pixel(char letter, uint16_t frame) {
  switch (letter) {
    case 'B':
      return {0xb5fe, 255};
    case 'C':
      return {0xef7f, 255};
    case 'G':
      return {0x5de9, 255};
    case 'R':
      return {0xea87, 255};
    case 'S':
      return {0xb1a5, 255};
    case 'W':
      return {0xfdd5, 255};
    case 'Y':
      return {0xff34, 255};
    case 's':
      return {0x9d19, 255};
    case 'F':
      // The frame colour arrives already packed as RGB565, and 0 stands for no frame, so the alpha
      // follows from the colour.
      return {frame, static_cast<uint8_t>(frame != 0 ? 255 : 0)};
    default:
      return {};
  }
}

bool is_break(TimerPhase phase) {
  return phase == TimerPhase::ShortBreak || phase == TimerPhase::LongBreak;
}

bool is_set(TimerState state) { return state != TimerState::Idle; }

std::string full_phase_text(const TimerService& timer, bool english) {
  // A waiting alert outranks the phase, so the phase is looked at only after the None case breaks
  // out.
  switch (timer.alert) {
    case TimerEvent::WorkDone:
      return pick_text(english, "Geschafft! Pause!", "Done! Take a break!");
    case TimerEvent::BreakDone:
      return pick_text(english, "Pause vorbei", "Break is over");
    case TimerEvent::TimerDone:
      return pick_text(english, "Zeit ist um!", "Time's up!");
    case TimerEvent::None:
      break;
  }
  switch (timer.phase) {
    case TimerPhase::Timer:
      return "Timer";
    case TimerPhase::Work:
      if (timer.mode != TimerMode::Pomodoro) return pick_text(english, "Arbeit", "Work");
      return english ? tile_text("Work · round %u of %u", unsigned{timer.round()},
                                 unsigned{timer.config.rounds})
                     : tile_text("Arbeit · Runde %u von %u", unsigned{timer.round()},
                                 unsigned{timer.config.rounds});
    case TimerPhase::ShortBreak:
      return pick_text(english, "Kurze Pause", "Short break");
    case TimerPhase::LongBreak:
      return pick_text(english, "Lange Pause", "Long break");
  }
  return "";
}

const char* small_phase_text(const TimerService& timer, bool english) {
  // Only the end of work has a text of its own here; the end of a break and of a plain timer share
  // the second one.
  if (timer.alert == TimerEvent::WorkDone) return pick_text(english, "Pause!", "Break!");
  if (timer.alert != TimerEvent::None) return pick_text(english, "Ende!", "Done!");
  switch (timer.phase) {
    case TimerPhase::Timer:
      return "Timer";
    case TimerPhase::Work:
      return pick_text(english, "Arbeit", "Work");
    case TimerPhase::ShortBreak:
    case TimerPhase::LongBreak:
      return pick_text(english, "Pause", "Break");
  }
  return "";
}

const char* full_hint(const TimerService& timer, bool english) {
  if (timer.alert != TimerEvent::None)
    return pick_text(english, "Tippen: alles klar", "Tap: got it");
  switch (timer.state) {
    case TimerState::Running:
      return pick_text(english, "Tippen: Pause   Halten: zurück", "Tap: pause   Hold: reset");
    case TimerState::Paused:
      return pick_text(english, "Tippen: weiter   Halten: zurück", "Tap: resume   Hold: reset");
    case TimerState::Idle:
      break;
  }
  return pick_text(english, "Tippen: Start   Wischen: ±", "Tap: start   Swipe: ±");
}

const char* small_hint(const TimerService& timer, bool english) {
  // In Pomodoro mode the small tile draws its round dots where the hint would stand, so the hint
  // stays empty.
  if (timer.mode == TimerMode::Pomodoro) return "";
  if (timer.state == TimerState::Paused) return pick_text(english, "halt", "paused");
  if (timer.state == TimerState::Idle && timer.alert == TimerEvent::None) {
    return pick_text(english, "bereit", "ready");
  }
  return "";
}

void fill_dots(TimerFace& face, const TimerService& timer, const WidgetTheme& theme) {
  if (timer.mode != TimerMode::Pomodoro) return;
  // With more rounds than dots the row is capped: 10 rounds show 8 dots.
  face.rounds_shown = std::min<int>(timer.config.rounds, kTimerDots);
  const bool work = timer.phase == TimerPhase::Work;
  // Dots below this index are filled as finished rounds. With 4 rounds and round() at 2, work
  // gives 1: dot 0 is filled, dot 1 is outlined in the phase colour, and dots 2 and 3 are outlined
  // dim. A break gives 2, so dots 0 and 1 are filled and no dot is marked as running.
  const int current = work ? timer.round() - 1 : timer.round();
  for (int i = 0; i < face.rounds_shown; ++i) {
    TimerDot& dot = face.dots[i];
    dot.shown = true;
    if (i < current) {
      dot.fill = face.phase_colour;
    } else if (i == current && work) {
      dot = {true, theme.panel, 3, face.phase_colour};
    } else {
      dot = {true, theme.panel, 2, theme.dim};
    }
  }
}

}  // namespace

PhaseArt phase_art(TimerPhase phase) {
  if (phase == TimerPhase::Timer) return PhaseArt::Hourglass;
  return phase == TimerPhase::Work ? PhaseArt::Tomato : PhaseArt::Cup;
}

std::array<CellPixel, kPhaseArtCells * kPhaseArtCells> phase_art_pixels(PhaseArt art,
                                                                        uint32_t frame_colour) {
  const ArtRows& rows = art == PhaseArt::Hourglass ? kHourglass
                        : art == PhaseArt::Tomato  ? kTomato
                                                   : kCup;
  const uint16_t frame = frame_colour != 0 ? rgb565(frame_colour) : 0;
  std::array<CellPixel, kPhaseArtCells * kPhaseArtCells> cells{};
  for (int32_t y = 0; y < kPhaseArtCells; ++y) {
    for (int32_t x = 0; x < kPhaseArtCells; ++x) {
      cells[static_cast<size_t>(y) * kPhaseArtCells + x] = art_pixel(rows[y][x], frame);
    }
  }
  return cells;
}

uint32_t shown_seconds(const TimerService& timer, uint32_t now_ms) {
  // Tested before the remaining time is asked for, so a waiting alert shows zero whatever
  // remaining_ms returns.
  if (timer.state == TimerState::Idle && timer.alert != TimerEvent::None) return 0;
  const uint32_t remaining = timer.remaining_ms(now_ms);
  // 1500 ms shows 2, 1000 ms shows 1 and 1 ms still shows 1, so zero appears only when no time is
  // left. Adding the remainder's second after the division cannot overflow, as adding 999 before
  // it could.
  return remaining / 1000 + (remaining % 1000 != 0 ? 1 : 0);
}

std::string countdown_text(uint32_t seconds) {
  // Minutes are not carried into hours: 6000 seconds give "100:00".
  return tile_text("%02u:%02u", static_cast<unsigned>(seconds / 60),
                   static_cast<unsigned>(seconds % 60));
}

bool countdown_blink(const TimerService& timer, uint32_t now_ms) {
  if (timer.state != TimerState::Paused && timer.alert == TimerEvent::None) return false;
  // The blink comes from the clock alone, so no toggle has to be stored: at 1200 ms the quotient 2
  // is even and gives false, at 1700 ms the quotient 3 is odd and gives true.
  return ((now_ms / kBlinkHalfPeriodMs) & 1) != 0;
}

int lit_segments(const TimerService& timer, uint32_t now_ms, int segments) {
  if (segments <= 0) return 0;
  if (timer.state == TimerState::Idle) return timer.alert != TimerEvent::None ? segments : 0;
  // Keeps the division below from dividing by zero.
  if (timer.duration == 0) return 0;
  const uint64_t lit =
      uint64_t{static_cast<uint32_t>(segments)} * timer.elapsed_ms(now_ms) / timer.duration;
  return static_cast<int>(std::min<uint64_t>(lit, static_cast<uint64_t>(segments)));
}

uint32_t bar_off_colour(const WidgetTheme& theme, bool full) {
  if (!full && theme.panel == 0) return kSmallOffColourWithoutPanel;
  uint32_t colour = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t panel = (theme.panel >> shift) & 0xff;
    const uint32_t dim = (theme.dim >> shift) & 0xff;
    // Each channel is mixed on its own, so nothing carries into its neighbour: panel 0x20 and dim
    // 0x80 give (96 + 128) / 4 = 56, which is 0x38. The sum divided by 4 stays within 255.
    colour |= ((3 * panel + dim) / 4) << shift;
  }
  return colour;
}

TimerFace timer_face(const TimerService& timer, const WidgetTheme& theme, bool full, bool english) {
  TimerFace face;
  const bool alert = timer.alert != TimerEvent::None;
  face.phase_colour = is_break(timer.phase) ? kBreakColour : theme.accent;
  // An alert wins over the state; otherwise a running or paused timer gets the text colour and an
  // idle one the dim colour.
  face.time_colour = alert ? face.phase_colour : is_set(timer.state) ? theme.text : theme.dim;
  face.art = phase_art(timer.phase);
  face.pomodoro = timer.mode == TimerMode::Pomodoro;
  face.mode_locked = is_set(timer.state);
  if (full) {
    face.phase_text = full_phase_text(timer, english);
    face.phase_text_colour = face.phase_colour;
    face.hint = full_hint(timer, english);
  } else {
    face.phase_text = small_phase_text(timer, english);
    face.phase_text_colour = alert ? face.phase_colour : theme.text;
    face.hint = small_hint(timer, english);
  }
  // Has to follow the colour assignments above, because the dots copy face.phase_colour.
  fill_dots(face, timer, theme);
  return face;
}

}  // namespace vormelind
