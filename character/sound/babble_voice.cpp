/*
 * Packs a voice into the integer that unpack() in babble_notes.cpp takes apart, so both must agree
 * on the shifts.
 */
#include "character/sound/babble_voice.h"

namespace vormelind {
namespace {

constexpr BabbleVoice kDefaultVoice{520, 0, 100, 35, 0, 0};

}  // namespace

uint64_t BabbleVoice::packed() const {
  // A zero base replaces the other five fields too.
  const BabbleVoice& v = base_hz == 0 ? kDefaultVoice : *this;
  const uint64_t wave = v.waveform > 3 ? 0 : v.waveform;
  const uint64_t speed = v.tempo == 0 ? 100 : v.tempo;
  const uint64_t trill_pct = v.trill > 100 ? 100 : v.trill;
  return uint64_t{v.base_hz} | wave << 16 | speed << 24 | uint64_t{v.variation} << 32 |
         uint64_t{v.vibrato} << 40 | trill_pct << 48;
}

}  // namespace vormelind
