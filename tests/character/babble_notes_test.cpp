/*
 * Checks how text becomes babble: classify_char sorts one character, variation_seed hashes two
 * strings into a number, and babble_notes fills a SoundClip from text, a packed voice, a mood and
 * a seed. A clip mixes noise notes for consonant onsets, tones for syllables and notes of volume 0
 * for pauses, so the tests pick notes by position and kind. The clip tests pass fixed seeds, which
 * lets a difference between two clips be traced to the input that was changed.
 */
#include "character/sound/babble_notes.h"

#include <gtest/gtest.h>

#include <string>

#include "character/sound/babble_voice.h"

namespace vormelind {
namespace {

// The built-in ghost's voice.
const uint64_t kVoice = BabbleVoice{640, 2, 110, 40, 25, 0}.packed();

int total_ms(const SoundClip& clip) {
  int ms = 0;
  for (int i = 0; i < clip.count; ++i) ms += clip.notes[i].duration_ms;
  return ms;
}

bool same_clip(const SoundClip& a, const SoundClip& b) {
  if (a.count != b.count) return false;
  for (int i = 0; i < a.count; ++i) {
    if (!(a.notes[i] == b.notes[i])) return false;
  }
  return true;
}

bool is_noise(const Note& note) { return note.waveform == Waveform::Noise; }

TEST(ClassifyChar, Table) {
  // A malformed sequence counts as one byte, so a scanner still moves on without passing the
  // terminator: E2 80 meets the zero byte where its third byte should be. Letters give a
  // lower-case key; the multi-byte rows give 0 except the ellipsis, which stands for a full stop.
  struct Case {
    const char* bytes;
    uint8_t length;
    CharKind kind;
    char key;
  } const cases[] = {
      {"a", 1, CharKind::Vowel, 'a'},
      {"Y", 1, CharKind::Vowel, 'y'},
      {"K", 1, CharKind::Consonant, 'k'},
      {"7", 1, CharKind::Digit, '7'},
      {"!", 1, CharKind::Other, '!'},
      {" ", 1, CharKind::Other, ' '},
      {"\xC3\xA4", 2, CharKind::Vowel, 0},       // ä
      {"\xC3\x9F", 2, CharKind::Consonant, 0},   // ß
      {"\xE2\x80\xA6", 3, CharKind::Other, '.'}, // …
      {"\xE2\x82\xAC", 3, CharKind::Other, 0},   // €
      {"\xF0\x9F\x91\xBB", 4, CharKind::Other, 0},
      {"\xC3", 1, CharKind::Other, 0},           // continuation missing
      {"\xE2\x80", 1, CharKind::Other, 0},
      {"\x80", 1, CharKind::Other, 0},           // not a lead byte
      {"\xFF", 1, CharKind::Other, 0},
  };
  for (const Case& c : cases) {
    const CharInfo info = classify_char(c.bytes);
    EXPECT_EQ(info.length, c.length) << c.bytes;
    EXPECT_EQ(info.kind, c.kind) << c.bytes;
    EXPECT_EQ(info.key, c.key) << c.bytes;
  }
}

TEST(VariationSeed, KnownValues) {
  EXPECT_EQ(variation_seed("Hallo!", "tavik"), 0x18fc0a90u);
  EXPECT_EQ(variation_seed("", nullptr), 0xd0bfcdb2u);
  // A null string counts as an empty one, for either argument.
  EXPECT_EQ(variation_seed(nullptr, ""), 0xd0bfcdb2u);
  EXPECT_EQ(variation_seed("Guten Morgen", ""), 0xad89baa9u);
  EXPECT_NE(variation_seed("Guten Morgen", "tavik"), variation_seed("Guten Morgen", "other"));
}

TEST(Babble, NothingToSay) {
  SoundClip clip;
  // The clip starts with a note in it, so a count of 0 shows that babble_notes clears it even when
  // there is nothing to voice.
  clip.push(Note{});
  for (const char* text : {static_cast<const char*>(nullptr), "", "  ...!? --", "\xE2\x80\xA6"}) {
    EXPECT_EQ(babble_notes(text, kVoice, Mood::Awake, 1, clip), 0);
    EXPECT_EQ(clip.count, 0);
  }
}

TEST(Babble, SameInputsGiveTheSameClip) {
  const char* line = "Na, wie geht's? Ich habe 2026 Kekse gezählt!";
  for (Mood mood : {Mood::Awake, Mood::Happy, Mood::Tired, Mood::Sulky, Mood::Waiting}) {
    SoundClip a, b, other_seed;
    const int n = babble_notes(line, kVoice, mood, 42, a);
    EXPECT_GT(n, 0);
    EXPECT_EQ(babble_notes(line, kVoice, mood, 42, b), n);
    EXPECT_TRUE(same_clip(a, b));
    babble_notes(line, kVoice, mood, 43, other_seed);
    EXPECT_FALSE(same_clip(a, other_seed));
  }
  SoundClip awake, happy;
  babble_notes(line, kVoice, Mood::Awake, 42, awake);
  babble_notes(line, kVoice, Mood::Happy, 42, happy);
  EXPECT_FALSE(same_clip(awake, happy));
}

TEST(Babble, LongTextStaysInTheBudgetAndFallsAtTheCut) {
  std::string text;
  for (int i = 0; i < 120; ++i) text += "blabla ";
  for (Mood mood : {Mood::Awake, Mood::Happy, Mood::Asleep}) {
    for (uint64_t voice : {kVoice, BabbleVoice{}.packed(), BabbleVoice{300, 1, 255, 100, 255, 100}.packed()}) {
      SoundClip clip;
      const int syllables = babble_notes(text.c_str(), voice, mood, 7, clip);
      ASSERT_GT(syllables, 0);
      EXPECT_LE(total_ms(clip), 2600);
      EXPECT_LE(clip.count, 56);
      const Note& last = clip.notes[clip.count - 1];
      EXPECT_FALSE(is_noise(last));
      EXPECT_NE(last.volume, 0);  // no trailing pause after the cut
      // A cut ends like a full stop, falling to 0.8 of the start, for example from 500 to 400 Hz.
      // The tolerance of 1 Hz covers rounding to whole numbers.
      EXPECT_NEAR(last.end_hz, 0.8 * last.start_hz, 1.0);
    }
  }
}

TEST(Babble, FortyWordsAtMostWithoutOverrun) {
  // 41 and 400 words: only the first 40 are read; the budget ends it even sooner.
  for (int words : {41, 400}) {
    std::string text;
    // One vowel per word means one syllable per word, so a limit of 40 words shows as at most 40
    // syllables.
    for (int i = 0; i < words; ++i) text += "a ";
    SoundClip clip;
    const int syllables =
        babble_notes(text.c_str(), BabbleVoice{640, 2, 255, 40, 0, 0}.packed(), Mood::Happy, 1, clip);
    EXPECT_GT(syllables, 0);
    EXPECT_LE(syllables, 40);
  }
}

TEST(Babble, FourDigitsCountThreeSyllablesWithoutOnset) {
  SoundClip clip;
  EXPECT_EQ(babble_notes("2026", kVoice, Mood::Awake, 5, clip), 3);
  for (int i = 0; i < clip.count; ++i) EXPECT_FALSE(is_noise(clip.notes[i])) << i;
  // Last word: no pause after it, so the clip ends on a tone.
  EXPECT_NE(clip.notes[clip.count - 1].volume, 0);
}

// Both calls get seed 9, so the difference in pitch comes from the capital itself. The ASSERT on
// note 0 makes sure that note 1, compared at the end, is the tone after the hiss.
TEST(Babble, CapitalLetterKeepsSyllablesAndOnsetButNotPitch) {
  SoundClip lower, upper;
  const int n = babble_notes("hallo", kVoice, Mood::Awake, 9, lower);
  EXPECT_EQ(babble_notes("Hallo", kVoice, Mood::Awake, 9, upper), n);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(lower.count, upper.count);
  ASSERT_TRUE(is_noise(lower.notes[0]));
  EXPECT_EQ(lower.notes[0].duration_ms, 20);  // 'h' is a hiss
  EXPECT_EQ(upper.notes[0].duration_ms, 20);
  EXPECT_NE(lower.notes[1].start_hz, upper.notes[1].start_hz);
}

TEST(Babble, OnsetNoiseByConsonant) {
  // Here p and g give 12 ms at 6000 Hz, s, sharp s and j give 20 ms at 9000 Hz, and m or a leading
  // vowel starts straight with the tone. The sharp s literal is split before the a, which is a hex
  // digit and would be read as part of the escape.
  struct Case {
    const char* word;
    bool noise;
    uint16_t ms, hz;
  } const cases[] = {
      {"papa", true, 12, 6000},  {"gut", true, 12, 6000},     {"so", true, 20, 9000},
      {"\xC3\x9F" "a", true, 20, 9000},  // sharp s as onset counts as x
      {"ja", true, 20, 9000},    {"mama", false, 0, 0},       {"oma", false, 0, 0},
  };
  for (const Case& c : cases) {
    SoundClip clip;
    ASSERT_GT(babble_notes(c.word, kVoice, Mood::Awake, 3, clip), 0) << c.word;
    EXPECT_EQ(is_noise(clip.notes[0]), c.noise) << c.word;
    if (!c.noise) continue;
    EXPECT_EQ(clip.notes[0].duration_ms, c.ms) << c.word;
    EXPECT_EQ(clip.notes[0].start_hz, c.hz) << c.word;
    EXPECT_EQ(clip.notes[0].attack_ms, 1) << c.word;
    EXPECT_EQ(clip.notes[0].release_ms, 8) << c.word;
  }
}

TEST(Babble, PunctuationShapesTheLastSyllable) {
  // A tone starting at 600 Hz ends at 480 for a full stop, 810 for a question and 570 for an
  // exclamation. The notes come as hiss, tone, pause, which is why 1 and 2 are read below; "nein"
  // adds one syllable, its two vowels counting once.
  struct Case {
    const char* text;
    double ratio;  // end / start of the first word's tone
  } const cases[] = {
      {"ja. nein", 0.8},
      {"ja\xE2\x80\xA6 nein", 0.8},  // an ellipsis is a full stop
      {"ja: nein", 0.8},
      {"ja? nein", 1.35},
      {"ja! nein", 0.95},
      {"ja?. nein", 1.35},  // the stronger mark wins
  };
  for (const Case& c : cases) {
    SoundClip clip;
    ASSERT_EQ(babble_notes(c.text, kVoice, Mood::Awake, 11, clip), 2) << c.text;
    const Note& tone = clip.notes[1];  // after the 'j' hiss
    ASSERT_FALSE(is_noise(tone));
    EXPECT_NEAR(tone.end_hz, c.ratio * tone.start_hz, 1.0) << c.text;
    EXPECT_EQ(clip.notes[2].volume, 0) << c.text;  // a pause between the words
  }
}

TEST(Babble, SyllableNotesFollowTheVoice) {
  SoundClip clip;
  ASSERT_EQ(babble_notes("oma", BabbleVoice{500, 1, 100, 0, 24, 0}.packed(), Mood::Tired, 2, clip), 2);
  const Note& tone = clip.notes[0];
  EXPECT_EQ(tone.waveform, Waveform::Pulse);
  EXPECT_EQ(tone.duty, 25);
  EXPECT_EQ(tone.attack_ms, 6);
  EXPECT_EQ(tone.vibrato_depth, 3);
  EXPECT_EQ(tone.vibrato_rate, 45);
  // That is 500 x 0.78 = 390, x 1.06 = 413.4, plus 0.5 gives 413.9, and the cast drops the
  // fraction, leaving 413.
  EXPECT_EQ(tone.crush, 0);
  // Without variation the first syllable is base x mood pitch x 1.06.
  EXPECT_EQ(tone.start_hz, static_cast<uint16_t>(500 * 0.78f * 1.06f + 0.5f));
}

TEST(Babble, TrillSplitsSyllables) {
  SoundClip plain, trilled;
  const char* text = "lalalala lalalala";
  // The two voices differ in the last field alone, 0 against 100, so the extra notes come from the
  // trill. They split syllables that exist and do not raise the returned count.
  const int n = babble_notes(text, BabbleVoice{640, 2, 100, 40, 0, 0}.packed(), Mood::Awake, 4, plain);
  EXPECT_EQ(babble_notes(text, BabbleVoice{640, 2, 100, 40, 0, 100}.packed(), Mood::Awake, 4, trilled), n);
  EXPECT_GT(trilled.count, plain.count);
  for (int i = 0; i < trilled.count; ++i) {
    const Note& note = trilled.notes[i];
    if (note.volume == 0 || is_noise(note)) continue;
    EXPECT_EQ(note.attack_ms, 2);
    EXPECT_EQ(note.release_ms, 6);
    EXPECT_TRUE(note.crush == 1 || note.crush == 2);
  }
}

}  // namespace
}  // namespace vormelind
