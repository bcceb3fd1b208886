/*
 * Turns a line of text into a clip of short beeps, one tone or trill per syllable. split_words()
 * breaks the text into words with a syllable count, hash, first sound and closing mark; Babbler
 * then combines voice, mood and seed, and run() feeds the syllables in order to say(), which
 * appends their notes and pauses. Equal inputs give an equal clip, because lengths and trills come
 * from one seeded generator and pitches from hashes. A time budget and a note limit can end the
 * line early.
 */
#include "character/sound/babble_notes.h"

#include <algorithm>
#include <cstring>

namespace vormelind {
namespace {

constexpr uint32_t kFnvOffset = 0x811C9DC5u;
constexpr uint32_t kFnvPrime = 16777619u;
constexpr uint32_t kGolden = 0x9E3779B9u;
constexpr uint32_t kMixMultiplier = 0x2C1B3C6Du;
constexpr uint32_t kNoSaltHash = 0x1F54177Eu;
constexpr int kMaxWords = 40;
constexpr int kMaxSyllables = 4;
constexpr int kMaxCountedDigits = 3;
constexpr int kBudgetMs = 2600;
constexpr int kBudgetMarginMs = 40;
// A syllable adds at most five notes: onset noise, three trill parts and a rest. Starting at 50 it
// ends at 55, within the 56 a clip holds, so no push here fails.
constexpr int kMaxNotesToGoOn = 50;
constexpr float kSyllableMs = 105.0f;
constexpr float kMinHz = 80.0f;
constexpr float kMaxHz = 4000.0f;
constexpr uint8_t kMaxReleaseMs = 30;

// speed divides the syllable length; sound is the share of that length that is heard, the rest
// being the gap. Happy at tempo 100 averages 105 / 1.3 = 81 ms, of which 72 percent sounds.
struct MoodFactors {
  float pitch, variation, speed, sound, loudness;
};

MoodFactors mood_factors(Mood mood) {
  switch (mood) {
    case Mood::Happy: return {1.22f, 1.3f, 1.3f, 0.72f, 1.05f};
    case Mood::Tired:
    case Mood::Asleep: return {0.78f, 0.6f, 0.62f, 0.95f, 0.8f};
    case Mood::Sulky: return {0.9f, 0.45f, 0.9f, 0.58f, 0.95f};
    case Mood::Waiting: return {1.08f, 1.1f, 1.12f, 0.8f, 1.0f};
    default: return {1.0f, 1.0f, 1.0f, 0.8f, 1.0f};
  }
}

struct Voice {
  float base_hz;
  Waveform waveform;
  float tempo;
  float variation;
  uint8_t vibrato;
  uint8_t trill;
};

// Callers may hand over a value that packed() did not normalise.
Voice unpack(uint64_t packed) {
  // The cast keeps the low byte after the shift, so the shifts must match those in
  // BabbleVoice::packed().
  const auto field = [packed](int shift) { return static_cast<uint8_t>(packed >> shift); };
  const uint8_t wave = field(16);
  const uint8_t tempo = field(24);
  const uint8_t trill = field(48);
  return {static_cast<float>(packed & 0xFFFFu),
          wave > 3 ? Waveform::Square : static_cast<Waveform>(wave),
          static_cast<float>(tempo == 0 ? 100 : tempo),
          static_cast<float>(field(32)),
          field(40),
          std::min<uint8_t>(trill, 100)};
}

// onset is '-' for a word that starts with a vowel or digit, and 'x' for a consonant without an
// ASCII key. hash covers the raw bytes, so "Hi" and "hi" differ in pitch.
struct Word {
  int syllables = 0;
  uint32_t hash = 0;
  char onset = 0;
  char punct = 0;
};

uint32_t fnv1a(const char* text) {
  uint32_t h = kFnvOffset;
  for (const char* p = text; *p != '\0'; ++p) {
    h ^= static_cast<uint8_t>(*p);
    h *= kFnvPrime;
  }
  return h;
}

// Folds high bits into low ones, since the callers take remainders of the result. Zero stays zero.
uint32_t finish(uint32_t x) {
  x ^= x >> 15;
  x *= kMixMultiplier;
  return x ^ (x >> 12);
}

// One xorshift32 step; returns the value after the first two shifts, which
// the trills draw from.
uint32_t step(uint32_t& g) {
  // A zero state would stay zero for good, so the generator must start from a nonzero value.
  g ^= g << 13;
  g ^= g >> 17;
  const uint32_t intermediate = g;
  g ^= g << 5;
  return intermediate;
}

int punct_strength(char key) {
  switch (key) {
    case ',': return 1;
    case '.': return 2;
    case '!': return 3;
    case '?': return 4;
    default: return 0;
  }
}

// Keeps the strongest mark after a word: "?!" and "!?" both leave '?'. A colon or semicolon
// becomes a full stop unless a mark of that strength or more is already there.
void note_punctuation(Word& word, char key) {
  if (punct_strength(key) > punct_strength(word.punct)) {
    word.punct = key;
  } else if ((key == ':' || key == ';') && punct_strength(word.punct) < 2) {
    word.punct = '.';
  }
}

// NUL is no continuation byte, so a sequence cut short by the end of the text stops the check at
// the terminator.
bool is_continuation(const char* p) { return (static_cast<uint8_t>(*p) & 0xC0u) == 0x80u; }

// Reads one word starting at p; returns the first byte after it.
const char* read_word(const char* p, Word& word) {
  uint32_t h = kFnvOffset;
  bool first = true;
  bool in_vowels = false;
  int syllables = 0;
  int digits = 0;
  // The terminator is of kind Other and ends the loop. A run of vowels counts once: "hello" has 2
  // syllables, "queue" 1.
  for (CharInfo c = classify_char(p); c.kind != CharKind::Other; c = classify_char(p)) {
    for (uint8_t i = 0; i < c.length; ++i) {
      h ^= (h << 6) + (h >> 2) + static_cast<uint8_t>(p[i]) + kGolden;
    }
    if (first && c.kind == CharKind::Consonant) {
      word.onset = c.key != 0 ? c.key : 'x';
    } else {
      if (first) word.onset = '-';
      if (c.kind == CharKind::Vowel) {
        if (!in_vowels) ++syllables;
        in_vowels = true;
      } else {
        // Each of the first three digits is a syllable, so "12345" gets 3.
        if (c.kind == CharKind::Digit && digits++ < kMaxCountedDigits) ++syllables;
        in_vowels = false;
      }
    }
    first = false;
    p += c.length;
  }
  word.hash = finish(h);
  // A word without vowels or digits, such as "hmm", still gets one syllable.
  word.syllables = std::clamp(syllables, 1, kMaxSyllables);
  return p;
}

// words must have room for kMaxWords entries. An apostrophe is Other and splits "don't" into "don"
// and "t"; marks before the first word are dropped.
int split_words(const char* text, Word* words) {
  int count = 0;
  const char* p = text;
  while (*p != '\0') {
    const CharInfo c = classify_char(p);
    if (c.kind == CharKind::Other) {
      if (count > 0) note_punctuation(words[count - 1], c.key);
      p += c.length;
      continue;
    }
    // Checked only at the start of a 41st word, so the marks after the 40th still count.
    if (count == kMaxWords) break;
    words[count] = Word{};
    p = read_word(p, words[count++]);
  }
  return count;
}

uint16_t to_hz(float hz) {
  return static_cast<uint16_t>(std::clamp(hz, kMinHz, kMaxHz) + 0.5f);
}

uint8_t to_volume(float volume) {
  return static_cast<uint8_t>(std::min(volume, 255.0f) + 0.5f);
}

// Plosives get a shorter, lower and louder burst than the other consonants. These frequencies skip
// to_hz(), whose limit of 4000 Hz is meant for the tones.
Note onset_noise(char onset, float loudness) {
  Note note;
  note.waveform = Waveform::Noise;
  note.attack_ms = 1;
  note.decay_ms = 0;
  note.release_ms = 8;
  note.sustain = 255;
  if (std::strchr("ptkbdg", onset) != nullptr) {
    note.duration_ms = 12;
    note.start_hz = note.end_hz = 6000;
    note.volume = to_volume(0.35f * loudness);
  } else {
    note.duration_ms = 20;
    note.start_hz = note.end_hz = 9000;
    note.volume = to_volume(0.25f * loudness);
  }
  return note;
}

bool has_onset_noise(char onset) {
  // strchr() also finds the terminator, so an onset of 0 has to be ruled out first.
  return onset != 0 && onset != '-' && std::strchr("ptkbdgszfxchj", onset) != nullptr;
}

// Everything a syllable's notes share, worked out before they are pushed.
struct Syllable {
  float length_ms;     // E
  float sound_ms;      // O
  float start_hz;      // K
  float end_hz;        // L
  float loudness;      // J
};

// Good for one run, since time, syllable count and generator state only move forward. It writes
// through a reference to the caller's clip, which must be empty at the start and outlive it.
class Babbler {
 public:
  Babbler(const char* text, uint64_t packed, Mood mood, uint32_t seed, SoundClip& clip)
      : voice_(unpack(packed)), mood_(mood), factors_(mood_factors(mood)), seed_(seed),
        clip_(clip) {
    word_count_ = split_words(text, words_);
    for (int j = 0; j < word_count_; ++j) total_syllables_ += words_[j].syllables;
    // Mixes the text into the seed; the final | 1 keeps the generator's state from being zero.
    g_ = finish(seed ^ ((seed << 6) + (seed >> 2) + fnv1a(text) + kGolden)) | 1u;
    speed_ = factors_.speed * voice_.tempo / 100.0f;
    base_hz_ = voice_.base_hz * factors_.pitch;
    // A variation of 35 in a Happy mood gives 0.35 * 1.3 = 0.455, so the pitch strays up to 45.5
    // percent either way.
    variation_ = voice_.variation / 100.0f * factors_.variation;
    vibrato_depth_ = voice_.vibrato >> 3;
    // Below 8 the depth rounds down to 0, so the rate is 0 as well. Otherwise it is 4.5 Hz when
    // Tired and 7.5 Hz in the other moods.
    vibrato_rate_ = voice_.vibrato < 8 ? 0 : (mood_ == Mood::Tired ? 45 : 75);
  }

  int run() {
    for (int j = 0; j < word_count_; ++j) {
      for (int i = 0; i < words_[j].syllables; ++i) {
        if (!say(j, i)) return said_;
      }
    }
    return said_;
  }

 private:
  // Advances the generator, so it must run exactly once per syllable. At speed 1 the random factor
  // gives 84 to 126 ms; a one-syllable word before a full stop gets both stretches, 1.1 * 1.25.
  float syllable_length(const Word& word, int i) {
    step(g_);
    float length = kSyllableMs / speed_ * (0.8f + 0.4f * static_cast<float>(g_ % 1001) / 1000.0f);
    if (i == 0) length *= 1.1f;
    if (i == word.syllables - 1 && (word.punct == '?' || word.punct == '.')) length *= 1.25f;
    return length;
  }

  // The budget ran out: the line ends on the last syllable, falling.
  void cut_off() {
    // Still -1 when even the first syllable did not fit, and the clip then stays empty.
    if (last_syllable_note_ < 0) return;
    Note& last = clip_.notes[last_syllable_note_];
    last.end_hz = to_hz(0.8f * last.start_hz);
    // Drops the rest after the last syllable, so the line does not end in silence.
    clip_.count = static_cast<uint8_t>(last_syllable_note_ + 1);
  }

  // Draws from the word's hash instead of g_, so a repeated word keeps its wobble and glide within
  // the line; only the declination and the closing mark change it.
  Syllable shape(const Word& word, int i, float length_ms) const {
    uint32_t x = word.hash;
    x ^= seed_ + (x << 6) + (x >> 2) + 7919u * static_cast<uint32_t>(i) + kGolden;
    x = finish(x);
    // wobble runs from -1 to 1 and glide from 0.96 to 1.04, both taken from the same hash.
    const float wobble = static_cast<float>(x % 1001) / 1000.0f * 2.0f - 1.0f;
    const float glide = 1.0f + static_cast<float>(static_cast<int>((x >> 10) % 81) - 40) / 1000.0f;
    // Pitch sinks evenly to 88 percent at the last syllable. A single syllable would divide by
    // zero, hence the separate case.
    const float declination =
        total_syllables_ < 2
            ? 1.0f
            : 1.0f - 0.12f * static_cast<float>(said_) / static_cast<float>(total_syllables_ - 1);

    Syllable s{length_ms, length_ms * factors_.sound, 0.0f, 0.0f, 135.0f * factors_.loudness};
    s.start_hz = (1.0f + wobble * variation_) * base_hz_ * declination;
    if (i == 0) {
      s.loudness *= 1.15f;
      s.start_hz *= 1.06f;
    }
    s.end_hz = glide * s.start_hz;
    if (i == word.syllables - 1) {
      if (word.punct == '.') s.end_hz = 0.8f * s.start_hz;
      if (word.punct == '?') s.end_hz = 1.35f * s.start_hz;
      // The start is raised before the end is derived from it: 500 Hz becomes 550 and falls to
      // 522.5.
      if (word.punct == '!') {
        s.loudness *= 1.12f;
        s.start_hz *= 1.1f;
        s.end_hz = 0.95f * s.start_hz;
      }
    }
    return s;
  }

  Note syllable_note(const Syllable& s) const {
    Note note;
    note.waveform = voice_.waveform;
    note.duty = voice_.waveform == Waveform::Pulse ? 25 : 50;
    note.duration_ms = static_cast<uint16_t>(s.sound_ms);
    note.start_hz = to_hz(s.start_hz);
    note.end_hz = to_hz(s.end_hz);
    note.attack_ms = 6;
    note.decay_ms = 0;
    const float third = s.sound_ms / 3.0f;
    // A third of the sound, at most 30 ms: 75 ms of sound releases over 25 ms, 120 ms over 30.
    note.release_ms = third < kMaxReleaseMs ? static_cast<uint8_t>(third + 0.5f) : kMaxReleaseMs;
    note.sustain = 255;
    note.volume = to_volume(s.loudness);
    note.vibrato_rate = vibrato_rate_;
    note.vibrato_depth = vibrato_depth_;
    note.crush = voice_.trill >= 40 ? 1 : 0;
    note.exp_glide = 1;
    return note;
  }

  // Splits the syllable's sound into 2 or 3 equal parts, 84 ms into three of 28, and each part
  // runs the whole glide again.
  void push_trill(const Syllable& s, uint32_t intermediate) {
    const int parts = 2 + static_cast<int>(intermediate & 1u);
    Note note = syllable_note(s);
    note.duration_ms = static_cast<uint16_t>(s.sound_ms / static_cast<float>(parts));
    note.attack_ms = 2;
    note.release_ms = 6;
    for (int n = 0; n < parts; ++n) {
      const uint32_t t = step(g_);
      // A quarter of the parts jump an octave up, a quarter an octave down, and half stay.
      const float factor = t % 4 == 0 ? 2.0f : (t % 4 == 1 ? 0.5f : 1.0f);
      note.start_hz = to_hz(factor * s.start_hz);
      note.end_hz = to_hz(factor * s.end_hz);
      note.crush = static_cast<uint8_t>(1 + (step(g_) & 1u));
      clip_.push(note);
    }
  }

  float pause_after(int j, int i, const Syllable& s) const {
    const Word& word = words_[j];
    float pause = s.length_ms - s.sound_ms;
    if (i != word.syllables - 1) return pause;
    // Nothing follows the last word, so the clip ends with its sound.
    if (j == word_count_ - 1) return 0.0f;
    if (word.punct == ',') return pause + 110.0f / speed_;
    if (word.punct != 0) return pause + 170.0f / speed_;
    return pause + 35.0f / speed_;
  }

  // False when the budget is spent and the line ends here.
  bool say(int j, int i) {
    const Word& word = words_[j];
    const float length_ms = syllable_length(word, i);
    // Tested before anything is pushed, so a refused syllable leaves no stray notes. With 2450 ms
    // used, 110 ms still fits and 111 does not.
    if (static_cast<int>(length_ms) + total_ms_ + kBudgetMarginMs > kBudgetMs ||
        clip_.count > kMaxNotesToGoOn) {
      cut_off();
      return false;
    }
    const Syllable s = shape(word, i, length_ms);
    if (i == 0 && has_onset_noise(word.onset)) {
      const Note noise = onset_noise(word.onset, s.loudness);
      clip_.push(noise);
      total_ms_ += noise.duration_ms;
    }
    bool trills = false;
    uint32_t intermediate = 0;
    if (voice_.trill != 0) {
      // intermediate and g_ come from the same step. A voice without trills skips this draw, so
      // its later lengths follow another sequence.
      intermediate = step(g_);
      trills = g_ % 100 < voice_.trill;
    }
    if (trills) {
      push_trill(s, intermediate);
    } else {
      clip_.push(syllable_note(s));
    }
    // Taken before the rest is pushed, because cut_off() must find a sounding note here.
    last_syllable_note_ = clip_.count - 1;
    // Raised only after shape() has used it as the count of earlier syllables.
    ++said_;
    const int pause_ms = static_cast<int>(pause_after(j, i, s));
    if (pause_ms >= 1) clip_.push(Note::rest(static_cast<uint16_t>(pause_ms)));
    total_ms_ += static_cast<int>(s.sound_ms) + pause_ms;
    return true;
  }

  Voice voice_;
  Mood mood_;
  MoodFactors factors_;
  uint32_t seed_;
  SoundClip& clip_;
  Word words_[kMaxWords];
  int word_count_ = 0;
  int total_syllables_ = 0;
  uint32_t g_ = 1;
  float speed_ = 1.0f;
  float base_hz_ = 0.0f;
  float variation_ = 0.0f;
  uint8_t vibrato_depth_ = 0;
  uint8_t vibrato_rate_ = 0;
  int total_ms_ = 0;
  int last_syllable_note_ = -1;
  int said_ = 0;
};

}  // namespace

CharInfo classify_char(const char* bytes) {
  const auto lead = static_cast<uint8_t>(bytes[0]);
  if (lead < 0x80u) {
    char c = static_cast<char>(lead);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') {
      // y counts as a vowel.
      return {1, std::strchr("aeiouy", c) != nullptr ? CharKind::Vowel : CharKind::Consonant, c};
    }
    if (c >= '0' && c <= '9') return {1, CharKind::Digit, c};
    return {1, CharKind::Other, c};
  }
  uint8_t length = 1;
  // Lead bytes C0, C1 and those above F4 never occur in valid UTF-8.
  if (lead >= 0xC2u && lead <= 0xDFu) length = 2;
  else if (lead >= 0xE0u && lead <= 0xEFu) length = 3;
  else if (lead >= 0xF0u && lead <= 0xF4u) length = 4;
  else return {1, CharKind::Other, 0};
  for (uint8_t i = 1; i < length; ++i) {
    if (!is_continuation(bytes + i)) return {1, CharKind::Other, 0};
  }
  // Lead byte C3 covers U+00C0 to U+00FF, taken as vowels apart from the sharp s.
  if (lead == 0xC3u) {
    const bool sharp_s = static_cast<uint8_t>(bytes[1]) == 0x9Fu;
    return {2, sharp_s ? CharKind::Consonant : CharKind::Vowel, 0};
  }
  // The ellipsis counts as a full stop. Three bytes are readable even for a two-byte character, as
  // the terminator follows at the latest. Other scripts end up as Other and make no syllables.
  if (std::memcmp(bytes, "\xE2\x80\xA6", 3) == 0) return {3, CharKind::Other, '.'};
  return {length, CharKind::Other, 0};
}

uint32_t variation_seed(const char* text, const char* salt) {
  // A null and an empty salt give the same seed.
  const uint32_t hs = salt != nullptr && *salt != '\0' ? fnv1a(salt) + kGolden : kNoSaltHash;
  const uint32_t ht = fnv1a(text != nullptr ? text : "");
  return finish(ht ^ ((ht << 6) + (ht >> 2) + hs));
}

int babble_notes(const char* text, uint64_t voice, Mood mood, uint32_t seed, SoundClip& clip) {
  // Emptied first, so a null or empty text also leaves an empty clip.
  clip.count = 0;
  if (text == nullptr || *text == '\0') return 0;
  return Babbler(text, voice, mood, seed, clip).run();
}

}  // namespace vormelind
