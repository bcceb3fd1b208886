/*
 * Holds the fixed notes of each sound as compile-time arrays and finds them by id. The short
 * builders all go through tone(), which fills a Note; kRecipes then lists the arrays in id order,
 * and recipe_notes() uses the id as an index. The spans point at static data, so they stay valid
 * for the whole run and are never freed.
 */
#include "character/sound/sound_recipe_table.h"

#include <array>

namespace vormelind {
namespace {

// Every glide here is exponential (the Note default).
constexpr Note tone(Waveform wave, uint8_t duty, uint16_t ms, uint16_t from_hz, uint16_t to_hz,
                    uint8_t attack, uint8_t decay, uint8_t release, uint8_t sustain,
                    uint8_t volume, uint8_t vibrato_rate, uint8_t vibrato_depth, uint8_t crush) {
  Note note;
  note.waveform = wave;
  note.duty = duty;
  note.duration_ms = ms;
  note.start_hz = from_hz;
  note.end_hz = to_hz;
  note.attack_ms = attack;
  note.decay_ms = decay;
  note.release_ms = release;
  note.sustain = sustain;
  note.volume = volume;
  note.vibrato_rate = vibrato_rate;
  note.vibrato_depth = vibrato_depth;
  note.crush = crush;
  return note;
}

// Arguments: [duty,] ms, from Hz, to Hz, A, D, R, S, V[, vibrato rate, depth[, crush]].
constexpr Note square(uint8_t duty, uint16_t ms, uint16_t from, uint16_t to, uint8_t a, uint8_t d,
                      uint8_t r, uint8_t s, uint8_t v, uint8_t vr = 0, uint8_t vd = 0,
                      uint8_t crush = 0) {
  return tone(Waveform::Square, duty, ms, from, to, a, d, r, s, v, vr, vd, crush);
}
constexpr Note pulse(uint8_t duty, uint16_t ms, uint16_t from, uint16_t to, uint8_t a, uint8_t d,
                     uint8_t r, uint8_t s, uint8_t v, uint8_t vr = 0, uint8_t vd = 0,
                     uint8_t crush = 0) {
  return tone(Waveform::Pulse, duty, ms, from, to, a, d, r, s, v, vr, vd, crush);
}
// Triangle, sine and noise take no duty or crush; they pass a neutral 50 and 0.
constexpr Note tri(uint16_t ms, uint16_t from, uint16_t to, uint8_t a, uint8_t d, uint8_t r,
                   uint8_t s, uint8_t v, uint8_t vr = 0, uint8_t vd = 0) {
  return tone(Waveform::Triangle, 50, ms, from, to, a, d, r, s, v, vr, vd, 0);
}
constexpr Note sine(uint16_t ms, uint16_t from, uint16_t to, uint8_t a, uint8_t d, uint8_t r,
                    uint8_t s, uint8_t v, uint8_t vr = 0, uint8_t vd = 0) {
  return tone(Waveform::Sine, 50, ms, from, to, a, d, r, s, v, vr, vd, 0);
}
constexpr Note noise(uint16_t ms, uint16_t from, uint16_t to, uint8_t a, uint8_t d, uint8_t r,
                     uint8_t s, uint8_t v) {
  return tone(Waveform::Noise, 50, ms, from, to, a, d, r, s, v, 0, 0, 0);
}
constexpr Note rest(uint16_t ms) { return Note::rest(ms); }

// The second pulse starts at the 1900 Hz where the first ended, but softer, 90 against 150. 135 ms
// in all.
constexpr Note kChirp[] = {
    pulse(25, 70, 1200, 1900, 3, 0, 25, 255, 150),
    rest(25),
    pulse(25, 40, 1900, 2000, 2, 0, 20, 255, 90),
};
// Climbs a C major chord from 1047 to 2093 Hz, flutters between two pitches every 38 ms and ends
// on a rising glide; 512 ms.
constexpr Note kHappy[] = {
    square(50, 55, 1047, 1047, 3, 0, 15, 255, 120),
    square(50, 55, 1319, 1319, 3, 0, 15, 255, 120),
    square(50, 55, 1568, 1568, 3, 0, 15, 255, 120),
    square(50, 55, 2093, 2093, 3, 0, 15, 255, 120),
    tri(38, 2093, 2093, 2, 0, 10, 255, 170),
    tri(38, 2349, 2349, 2, 0, 10, 255, 170),
    tri(38, 2093, 2093, 2, 0, 10, 255, 170),
    tri(38, 2349, 2349, 2, 0, 10, 255, 170),
    tri(140, 2093, 2637, 4, 0, 80, 255, 170, 90, 2),
};
// Each pulse decays to a sustain of 110 / 255, about 43 percent. Two ids share this array, so a
// change here alters both sounds.
constexpr Note kAlert[] = {
    pulse(25, 170, 988, 988, 3, 90, 60, 110, 170),
    rest(40),
    pulse(25, 260, 1319, 1319, 3, 120, 120, 100, 170),
};
// The same four rising notes twice, then a long one an octave and a fourth above the first; 1180
// ms.
constexpr Note kTimerDone[] = {
    square(50, 85, 784, 784, 3, 40, 20, 140, 150),
    square(50, 85, 1047, 1047, 3, 40, 20, 140, 150),
    square(50, 85, 1319, 1319, 3, 40, 20, 140, 150),
    square(50, 85, 1568, 1568, 3, 40, 20, 140, 150),
    rest(60),
    square(50, 85, 784, 784, 3, 40, 20, 140, 150),
    square(50, 85, 1047, 1047, 3, 40, 20, 140, 150),
    square(50, 85, 1319, 1319, 3, 40, 20, 140, 150),
    square(50, 85, 1568, 1568, 3, 40, 20, 140, 150),
    rest(60),
    square(50, 380, 2093, 2093, 4, 80, 200, 150, 160, 60, 1),
};
// Four chord notes of 50 ms, six flutter notes of 32 and a glide of 200 make 592 ms.
constexpr Note kClaudeTestsPassed[] = {
    pulse(25, 50, 784, 784, 2, 0, 12, 255, 140),
    pulse(25, 50, 1047, 1047, 2, 0, 12, 255, 140),
    pulse(25, 50, 1319, 1319, 2, 0, 12, 255, 140),
    pulse(25, 50, 1568, 1568, 2, 0, 12, 255, 140),
    square(50, 32, 1568, 1568, 2, 0, 8, 255, 120),
    square(50, 32, 1760, 1760, 2, 0, 8, 255, 120),
    square(50, 32, 1568, 1568, 2, 0, 8, 255, 120),
    square(50, 32, 1760, 1760, 2, 0, 8, 255, 120),
    square(50, 32, 1568, 1568, 2, 0, 8, 255, 120),
    square(50, 32, 1760, 1760, 2, 0, 8, 255, 120),
    tri(200, 2093, 2637, 3, 60, 110, 170, 190, 110, 2),
};
// Both pulses glide down and the second starts lower, at 180 Hz against 240; crush roughens both.
constexpr Note kClaudeTestsFailed[] = {
    pulse(30, 170, 240, 190, 6, 0, 50, 255, 170, 90, 4, 1),
    rest(40),
    pulse(30, 260, 180, 110, 6, 0, 120, 255, 170, 70, 5, 1),
};
// The 20 ms rests keep the two equal 784 Hz notes apart. Later notes change pitch and need none.
constexpr Note kClaudeMerged[] = {
    square(50, 90, 784, 784, 2, 40, 20, 130, 150),
    rest(20),
    square(50, 90, 784, 784, 2, 40, 20, 130, 150),
    rest(20),
    square(50, 160, 1047, 1047, 3, 60, 40, 140, 160),
    square(50, 110, 1319, 1319, 3, 50, 30, 140, 160),
    square(50, 300, 1568, 2093, 4, 80, 160, 150, 165, 60, 1),
    noise(60, 9000, 9000, 2, 0, 50, 255, 110),
    rest(40),
    noise(80, 7000, 7000, 2, 0, 70, 255, 90),
};
// Two sine sweeps, each rising to more than twice its start, the second one higher.
constexpr Note kClaudeDrink[] = {
    sine(70, 500, 1200, 3, 0, 30, 255, 150),
    rest(90),
    sine(70, 600, 1400, 3, 0, 30, 255, 150),
    rest(120),
    tri(180, 1175, 1568, 15, 0, 110, 255, 120, 50, 2),
};
// A slow attack of 160 ms and a fall of about an octave, from 620 to 300 Hz.
constexpr Note kYawn[] = {
    sine(900, 620, 300, 160, 0, 250, 255, 150, 45, 3),
    rest(80),
    tri(260, 300, 250, 30, 0, 150, 255, 110),
};
constexpr Note kHuff[] = {
    pulse(12, 190, 210, 160, 8, 0, 40, 255, 170),
    noise(90, 5000, 5000, 2, 0, 70, 255, 90),
};
// Five bursts, each falling 150 Hz, with start pitches that go up and down so the row does not
// sound even.
constexpr Note kGiggle[] = {
    tri(50, 1400, 1250, 3, 0, 22, 255, 170, 180, 4),
    rest(28),
    tri(50, 1250, 1100, 3, 0, 22, 255, 170, 180, 4),
    rest(28),
    tri(50, 1520, 1370, 3, 0, 22, 255, 170, 180, 4),
    rest(28),
    tri(50, 1330, 1180, 3, 0, 22, 255, 170, 180, 4),
    rest(28),
    tri(50, 1650, 1500, 3, 0, 22, 255, 170, 180, 4),
    rest(10),
};
// The middle note sweeps from 380 to 2100 Hz in 130 ms, and the last takes over just below, at
// 2000.
constexpr Note kStartle[] = {
    noise(30, 7000, 7000, 3, 0, 20, 255, 140),
    square(50, 130, 380, 2100, 2, 0, 10, 255, 140),
    pulse(25, 170, 2000, 1800, 2, 0, 90, 255, 130, 220, 6),
};
// Two notes a fourth apart, the second twice as long.
constexpr Note kSaved[] = {
    tri(70, 1568, 1568, 2, 30, 25, 160, 190),
    rest(15),
    tri(150, 2093, 2093, 2, 50, 90, 150, 190),
};
// Five steps of 45 ms without rests, then a top note of 320 ms at three times the first pitch.
constexpr Note kUnlock[] = {
    tri(45, 1047, 1047, 2, 0, 12, 255, 170),
    tri(45, 1319, 1319, 2, 0, 12, 255, 170),
    tri(45, 1568, 1568, 2, 0, 12, 255, 170),
    tri(45, 2093, 2093, 2, 0, 12, 255, 170),
    tri(45, 2637, 2637, 2, 0, 12, 255, 170),
    tri(320, 3136, 3136, 3, 60, 220, 140, 170, 140, 2),
};
constexpr Note kGreeting[] = {
    tri(130, 880, 1150, 8, 0, 40, 255, 170),
    rest(50),
    tri(200, 1320, 1400, 6, 0, 110, 255, 170, 70, 2),
};
// kListenEnd plays the same two pitches the other way round, so the two should change together.
constexpr Note kListenStart[] = {
    tri(45, 1568, 1568, 2, 0, 15, 255, 160),
    rest(20),
    tri(55, 2093, 2093, 2, 0, 25, 255, 170),
};
constexpr Note kListenEnd[] = {
    tri(45, 2093, 2093, 2, 0, 15, 255, 150),
    rest(20),
    tri(60, 1568, 1568, 2, 0, 30, 255, 150),
};
// Goes down to 1047 Hz, then up past the first note to 1568.
constexpr Note kCalendar[] = {
    tri(150, 1319, 1319, 3, 70, 80, 110, 160),
    rest(30),
    tri(150, 1047, 1047, 3, 70, 80, 110, 150),
    rest(30),
    tri(260, 1568, 1568, 3, 90, 140, 120, 160, 60, 1),
};
// Fourteen entries and 1750 ms, the longest recipe in both respects, yet far below the 56 notes a
// clip holds. Volume 85 is a third of full scale.
constexpr Note kHum[] = {
    tri(180, 659, 659, 25, 0, 60, 255, 85, 50, 1),
    rest(30),
    tri(180, 784, 784, 25, 0, 60, 255, 85, 50, 1),
    rest(30),
    tri(260, 880, 880, 25, 0, 60, 255, 85, 50, 1),
    rest(30),
    tri(180, 784, 784, 25, 0, 60, 255, 85, 50, 1),
    rest(30),
    tri(180, 659, 659, 25, 0, 60, 255, 85, 50, 1),
    rest(30),
    tri(180, 587, 587, 25, 0, 60, 255, 85, 50, 1),
    rest(30),
    tri(380, 659, 659, 25, 0, 60, 255, 85, 50, 1),
    rest(30),
};
constexpr Note kHey[] = {
    pulse(25, 70, 520, 600, 4, 0, 20, 255, 150),
    rest(25),
    square(50, 120, 880, 1040, 3, 0, 60, 255, 150),
};
// The noise comes before the tone, not under it, as notes in a clip play one after another.
constexpr Note kWhoosh[] = {
    noise(60, 3000, 3000, 20, 0, 40, 255, 60),
    tri(220, 400, 1400, 20, 0, 120, 255, 110),
};
constexpr Note kPop[] = {
    sine(60, 1600, 500, 4, 0, 40, 255, 160),
    noise(25, 8000, 8000, 1, 0, 20, 255, 60),
    rest(30),
    tri(90, 1200, 700, 2, 0, 70, 255, 90),
};
// Wide, slow vibrato at 8 Hz on low notes, with a soft attack of 60 and 40 ms.
constexpr Note kPurr[] = {
    tri(420, 330, 300, 60, 0, 180, 255, 120, 80, 4),
    rest(40),
    tri(260, 390, 360, 40, 0, 160, 255, 100, 80, 3),
};
// Two pairs of noise and falling sine; the second pair is lower, softer and longer.
constexpr Note kSip[] = {
    noise(110, 6000, 6000, 10, 0, 50, 255, 90),
    sine(120, 900, 420, 6, 0, 50, 255, 120),
    rest(40),
    noise(140, 5000, 5000, 10, 0, 70, 255, 80),
    sine(140, 760, 380, 6, 0, 60, 255, 110),
    rest(90),
    tri(380, 330, 280, 40, 0, 200, 255, 100, 50, 2),
};
// Two clicks of 22 ms, a brief falling tone, then 520 ms of quiet noise.
constexpr Note kLighter[] = {
    noise(22, 12000, 12000, 4, 0, 10, 255, 150),
    rest(60),
    noise(22, 14000, 14000, 1, 0, 12, 255, 140),
    square(50, 30, 2600, 1800, 2, 0, 15, 255, 60),
    noise(520, 2200, 2200, 60, 0, 4, 255, 70),
};
// The noise's release of 164 ms is a fifth of its 820.
constexpr Note kExhale[] = {
    noise(820, 3200, 1600, 90, 0, 164, 255, 95),
    tri(520, 200, 160, 120, 0, 44, 255, 50, 40, 2),
};
// The tone falls exactly an octave, from 520 to 260 Hz.
constexpr Note kSigh[] = {
    noise(160, 2600, 2600, 30, 0, 90, 255, 70),
    tri(650, 520, 260, 40, 0, 44, 255, 140, 45, 3),
};
// Five pulses that each drop 20 Hz; their uneven lengths, from 80 to 170 ms, keep them from
// sounding like a steady beat.
constexpr Note kGrumble[] = {
    pulse(20, 120, 170, 150, 10, 0, 40, 255, 160, 110, 6, 1),
    rest(30),
    pulse(20, 90, 150, 130, 10, 0, 40, 255, 160, 110, 6, 1),
    rest(30),
    pulse(20, 140, 185, 165, 10, 0, 40, 255, 160, 110, 6, 1),
    rest(30),
    pulse(20, 80, 140, 120, 10, 0, 40, 255, 160, 110, 6, 1),
    rest(30),
    pulse(20, 170, 160, 140, 10, 0, 40, 255, 160, 110, 6, 1),
    rest(10),
};
constexpr Note kBleep[] = {
    sine(520, 1000, 1000, 4, 0, 30, 255, 170),
};
// Noise and square alternate and move the same way: 9000 to 3000 Hz is followed by 900 to 300, the
// same ratio.
constexpr Note kScratch[] = {
    noise(90, 9000, 3000, 3, 0, 20, 255, 120),
    square(50, 90, 900, 300, 2, 0, 20, 255, 70),
    noise(110, 3000, 9000, 3, 0, 30, 255, 120),
    square(50, 110, 300, 1100, 2, 0, 30, 255, 70),
    noise(160, 8000, 1500, 3, 0, 80, 255, 110),
};
// The triangle picks up at the 520 Hz where the square stops, then wavers at 16 Hz while decaying.
constexpr Note kBoing[] = {
    square(50, 160, 220, 520, 3, 0, 40, 255, 120, 140, 6),
    tri(520, 520, 440, 3, 120, 4, 120, 150, 160, 8),
};
constexpr Note kKnock[] = {
    noise(18, 7000, 7000, 3, 0, 8, 255, 140),
    tri(90, 520, 240, 1, 0, 70, 255, 170),
};
// A vibrato of 22 Hz and 12 percent, the deepest in the table, makes the low pulse shiver.
constexpr Note kBrr[] = {
    noise(90, 2400, 2400, 10, 0, 60, 255, 50),
    pulse(30, 460, 230, 190, 20, 0, 120, 255, 120, 220, 12),
};

// Position is the id, so a new sound must go in at the place its SoundId value gives. With entry 0
// empty, the 34 sounds take 1 to 34; too many entries for kSoundCount would not compile, while too
// few would leave empty spans at the end.
constexpr std::array<std::span<const Note>, kSoundCount> kRecipes = {{
    {},  // none
    kChirp, kHappy, kAlert, kTimerDone,
    kAlert,  // claude_waiting sounds like alert
    kClaudeTestsPassed, kClaudeTestsFailed, kClaudeMerged, kClaudeDrink, kYawn, kHuff,
    kGiggle, kStartle, kSaved, kUnlock, kGreeting, kListenStart, kListenEnd, kCalendar, kHum,
    kHey, kWhoosh, kPop, kPurr, kSip, kLighter, kExhale, kSigh, kGrumble, kBleep, kScratch,
    kBoing, kKnock, kBrr,
}};

}  // namespace

std::span<const Note> recipe_notes(SoundId id) {
  // Ids past the table give an empty span, which sound_recipe() reports as false.
  const auto index = static_cast<size_t>(id);
  return index < kRecipes.size() ? kRecipes[index] : std::span<const Note>{};
}

}  // namespace vormelind
