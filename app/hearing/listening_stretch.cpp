/*
 * Follows music playback from call to call and turns it into bits for dancing, long listening and
 * genre.
 */
#include "app/hearing/listening_stretch.h"

#include "character/motion/situation_inputs.h"

namespace vormelind {

uint8_t ListeningStretch::update(bool playing, bool may_react, Genre genre, uint32_t now_ms) {
  if (!playing) {
    if (active && now_ms - last_seen_ms > kGapMs) active = false;
    bits = 0;
    return bits;
  }
  // A shorter gap keeps start_ms, so pauses count towards the three minutes.
  if (!active || now_ms - last_seen_ms > kGapMs) start_ms = now_ms;
  active = true;
  last_seen_ms = now_ms;
  // Only the bits are muted; the stretch keeps ageing.
  if (!may_react) {
    bits = 0;
    return bits;
  }
  uint8_t b = kSetBDancing;
  if (now_ms - start_ms >= kLongMs) b |= kSetBLongMusic;
  switch (genre) {
    case Genre::Metal: b |= kSetBGenre1; break;
    case Genre::Rap: b |= kSetBGenre2; break;
    case Genre::Rock: b |= kSetBGenre3; break;
    default: break;
  }
  bits = b;
  return bits;
}

}  // namespace vormelind
