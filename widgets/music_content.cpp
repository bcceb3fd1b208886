/*
 * Turns the music service's state into plain values the tile can draw: texts, button states, a 32
 * x 32 colour grid and a count of lit segments. Nearly everything goes through current_player,
 * whose null result selects the fallback texts and disables the buttons. The idle clock's switch
 * is the one part with memory: init must set it up before step is fed the playing state and the
 * time. The other functions keep no state and can be called in any order.
 */
#include "widgets/music_content.h"

#include <algorithm>

#include "core/json.h"
#include "music/music_service.h"
#include "widgets/pixel_canvas.h"
#include "widgets/tile_kit.h"
#include "widgets/tile_options.h"

namespace vormelind {
namespace {

// 16 rows of 16 characters; note_cell does no range check, so x and y must stay within 0 to 15.
constexpr const char* kPlaceholderNote[16] = {
    "................", "......########..", "......########..", "......#......#..",
    "......#......#..", "......#......#..", "......#......#..", "......#......#..",
    "......#......#..", "...####...####..", "..#####..#####..", "..#####..#####..",
    "...###....###...", "................", "................", "................",
};

bool note_cell(int32_t x, int32_t y) { return kPlaceholderNote[y][x] == '#'; }

bool is_trouble(MusicProviderState state) {
  return state == MusicProviderState::Unauthorized || state == MusicProviderState::Unreachable ||
         state == MusicProviderState::Error;
}

// The order of the checks sets the priority: Home Assistant's trouble is named before the bot's,
// and either is named only while the other source is not Ok. With Home Assistant unreachable and
// the bot Ok, every check falls through to "Nothing is playing".
const char* idle_reason(const MusicService* music, bool english) {
  if (music == nullptr || !music->settings().enabled) {
    return pick_text(english, "Modul Musik ist aus", "Music is switched off");
  }
  const MusicProviderState ha = music->ha_provider().link_state();
  const MusicProviderState bot = music->discord_provider().link_state();
  const bool ha_ok = ha == MusicProviderState::Ok;
  const bool bot_ok = bot == MusicProviderState::Ok;
  if (ha == MusicProviderState::Off && bot == MusicProviderState::Off) {
    return pick_text(english, "Noch keine Quelle", "No source yet");
  }
  if (is_trouble(ha) && !bot_ok) {
    return ha == MusicProviderState::Unauthorized ? pick_text(english, "HA: Token falsch",
                                                        "HA: token refused")
                                                  : pick_text(english, "HA antwortet nicht",
                                                        "HA does not answer");
  }
  if (ha == MusicProviderState::Disabled && !bot_ok) {
    return pick_text(english, "HA antwortet nicht", "HA does not answer");
  }
  if (is_trouble(bot) && !ha_ok) {
    return bot == MusicProviderState::Unauthorized ? pick_text(english, "Bot: Token falsch",
                                                         "Bot: token refused")
                                                   : pick_text(english, "Bot antwortet nicht",
                                                         "Bot does not answer");
  }
  if (bot == MusicProviderState::Disabled && !ha_ok) {
    return pick_text(english, "Bot: Zugang aus", "Bot: interface off");
  }
  if (ha == MusicProviderState::Connecting || bot == MusicProviderState::Connecting) {
    return pick_text(english, "Verbinde …", "Connecting …");
  }
  return pick_text(english, "Gerade läuft nichts", "Nothing is playing");
}

uint16_t capability_of(MusicCommand command) {
  switch (command) {
    case MusicCommand::PlayPause:
    case MusicCommand::Play:
    case MusicCommand::Pause:
      return kCanPlayPause;
    case MusicCommand::Next:
      return kCanNext;
    case MusicCommand::Previous:
      return kCanPrevious;
    case MusicCommand::VolumeUp:
    case MusicCommand::VolumeDown:
    case MusicCommand::VolumeSet:
      // Either bit is enough, because music_button_enabled tests the mask for any overlap.
      return kCanVolumeSet | kCanVolumeStep;
  }
  return 0;
}

}  // namespace

void IdleClockSwitch::init(bool enabled_option, bool playing, uint32_t now_ms) {
  enabled = enabled_option;
  // A tile built in silence starts idle at once, without the 10 s wait.
  idle = enabled && !playing;
  was_playing = playing;
  since = now_ms;
}

bool IdleClockSwitch::step(bool playing, uint32_t now_ms) {
  if (!enabled) return false;
  // Compared before was_playing is overwritten, so the moment of stopping is seen exactly once and
  // starts the wait.
  const bool stopped_now = !playing && was_playing;
  was_playing = playing;
  if (playing) {
    const bool changed = idle;
    idle = false;
    return changed;
  }
  if (stopped_now) {
    since = now_ms;
    return false;
  }
  // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFFF0 to
  // 0x10 it gives 32.
  if (idle || now_ms - since < kIdleAfterMs) return false;
  idle = true;
  return true;
}

bool parse_music_options(const char* text) {
  Json options;
  // Unreadable options count as on, the same as a missing flag.
  if (!read_tile_options(text, options)) return true;
  return option_flag(options, "clock_when_idle", true);
}

// Channels of 32 and 232 at 25 percent give (32 * 75 + 232 * 25) / 100 = 82. Percent must stay
// within 0 to 100, as a channel isn't clamped before it is shifted into place.
uint32_t blend_colour(uint32_t a, uint32_t b, int percent) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xff);
    const int cb = static_cast<int>((b >> shift) & 0xff);
    const int c = (ca * (100 - percent) + cb * percent) / 100;
    out |= static_cast<uint32_t>(c) << shift;
  }
  return out;
}

std::string format_duration(int32_t seconds) {
  if (seconds < 3600) return tile_text("%d:%02d", seconds / 60, seconds % 60);
  // 3725 s is 62 full minutes, so the middle field is 62 % 60 = 2.
  return tile_text("%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// Points into the service's own now_playing, so the result must not outlive the service and
// follows its changes.
const PlayerState* current_player(const MusicService* music) {
  return music != nullptr && music->has_now_playing ? &music->now_playing : nullptr;
}

bool music_playing(const MusicService* music) {
  const PlayerState* player = current_player(music);
  return player != nullptr && player->state == MusicState::Playing;
}

MusicTexts music_texts(const MusicService* music, bool full, bool english) {
  MusicTexts texts;
  const PlayerState* player = current_player(music);
  if (player == nullptr) {
    texts.title = pick_text(english, "Keine Musik", "No music");
    texts.header = pick_text(english, "Musik", "Music");
    texts.second = idle_reason(music, english);
    return texts;
  }
  texts.title = !player->title.empty() ? player->title : player->name;
  texts.second = !player->artist.empty() ? player->artist : player->album;
  if (full && texts.second.empty()) texts.second = player->name;
  // The small tile has no header, so the pause notice replaces the artist here, for every state
  // other than Playing. The full page marks only Paused, in its header.
  if (!full && player->state != MusicState::Playing) texts.second = pick_text(english, "Pausiert", "Paused");
  texts.header = player->name;
  if (player->state == MusicState::Paused) texts.header += pick_text(english, " · pausiert", " · paused");
  return texts;
}

bool music_button_enabled(const MusicService* music, MusicCommand command) {
  const PlayerState* player = current_player(music);
  // A player implies a service, so music needs no null check of its own.
  if (player == nullptr || !music->settings().control) return false;
  return (player->capabilities & capability_of(command)) != 0;
}

std::string volume_text(const PlayerState* player) {
  if (player == nullptr || player->volume < 0) return "–";
  return tile_text("%d %%", static_cast<int>(player->volume));
}

std::string cover_key(const MusicService* music) {
  if (current_player(music) == nullptr) return "none";
  // The address becomes the key only once the image is there, so its arrival changes the key from
  // "note:" and triggers a repaint.
  if (music->current_cover() != nullptr) return music->now_playing.cover_url;
  return "note:";
}

CoverGrid cover_grid(const CoverImage* cover, const WidgetTheme& theme) {
  CoverGrid grid{};
  if (cover != nullptr) {
    for (size_t i = 0; i < grid.size(); ++i) {
      const uint8_t index = cover->pixels[i];
      // An index beyond the palette turns black instead of reading past its end.
      grid[i] = index < cover->palette.size() ? cover->palette[index] : 0;
    }
    return grid;
  }
  const uint32_t base = blend_colour(theme.panel, 0, 25);
  const uint16_t accent = rgb565(theme.accent);
  const uint16_t stripe = rgb565(blend_colour(base, theme.accent, 12));
  const uint16_t shadow = rgb565(blend_colour(base, 0, 45));
  for (int32_t y = 0; y < kCoverCells; ++y) {
    for (int32_t x = 0; x < kCoverCells; ++x) {
      // Diagonal stripes four cells wide: sums of x and y from 0 to 3 take the base colour, 4 to 7
      // the stripe.
      uint16_t colour = ((x + y) & 4) != 0 ? stripe : rgb565(base);
      if (note_cell(x / 2, y / 2)) {
        colour = accent;
      } else if (x > 0 && y > 0 && note_cell((x - 1) / 2, (y - 1) / 2)) {
        // The shadow is the note moved one cell right and down, half a note cell, and shows only
        // where the note itself does not cover it.
        colour = shadow;
      }
      grid[static_cast<size_t>(y) * kCoverCells + x] = colour;
    }
  }
  return grid;
}

int progress_segments(int32_t position_s, int32_t duration_s, int segments) {
  if (duration_s < 1 || position_s < 0) return 0;
  // Adding half the duration rounds to the nearest segment: 100 s of 200 s with 29 segments gives
  // (2900 + 100) / 200 = 15. The product is 64 bits wide so long positions can't overflow, and the
  // cap below handles a position past the end.
  const int64_t lit = (int64_t{position_s} * segments + duration_s / 2) / duration_s;
  return static_cast<int>(std::min<int64_t>(lit, segments));
}

std::string duration_text(int32_t position_s, int32_t duration_s) {
  if (duration_s > 0) return format_duration(duration_s);
  return position_s >= 0 ? "live" : "";
}

}  // namespace vormelind
