#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/music_words.h"
#include "widgets/widget.h"

// What the music tile shows, apart from how: when its idle clock takes
// over, its texts, which buttons work, the cover or its placeholder and the
// position.
namespace vormelind {

class MusicService;
struct CoverImage;
struct PlayerState;

// Decides when the tile gives way to its clock: as soon as nothing plays
// when it is built, else just over 10 s after the music stopped; back to
// the music as soon as it plays.
struct IdleClockSwitch {
  static constexpr uint32_t kIdleAfterMs = 10000;

  bool enabled = true;  // "clock_when_idle"
  bool idle = false;    // the clock shows
  bool was_playing = false;
  uint32_t since = 0;  // when the music stopped

  void init(bool enabled_option, bool playing, uint32_t now_ms);
  // True when `idle` changed.
  bool step(bool playing, uint32_t now_ms);
};

// "clock_when_idle" is on unless the options say false.
bool parse_music_options(const char* text);

// Per channel of two 0xRRGGBB colours: percent of the way from a to b.
uint32_t blend_colour(uint32_t a, uint32_t b, int percent);
// "3:07", or "1:02:05" from an hour on.
std::string format_duration(int32_t seconds);

// The player the service shows now, or null.
const PlayerState* current_player(const MusicService* music);
// A current player is playing.
bool music_playing(const MusicService* music);

struct MusicTexts {
  std::string title;
  std::string second;
  std::string header;  // full page only
};

MusicTexts music_texts(const MusicService* music, bool full, bool english);

// The button works: a current player, control allowed and the player's
// capability for the command.
bool music_button_enabled(const MusicService* music, MusicCommand command);

// "%d %%" with a known volume, else "–".
std::string volume_text(const PlayerState* player);

inline constexpr int32_t kCoverCells = 32;
using CoverGrid = std::array<uint16_t, kCoverCells * kCoverCells>;  // RGB565

// Names the picture: "none" without a player, the cover address with an
// image, "note:" for the placeholder.
std::string cover_key(const MusicService* music);
// The cover's colours, or the placeholder note over stripes.
CoverGrid cover_grid(const CoverImage* cover, const WidgetTheme& theme);

// How many of `segments` progress segments are lit.
int progress_segments(int32_t position_s, int32_t duration_s, int segments);
// The duration text: the duration, "live" for a stream with a known
// position, else empty.
std::string duration_text(int32_t position_s, int32_t duration_s);

}  // namespace vormelind
