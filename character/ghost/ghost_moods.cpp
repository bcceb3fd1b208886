// The ghost's six mood rows: base clips, blinks, bob, lines and clip rules.
#include "character/ghost/ghost_tables.h"

namespace vormelind::ghost {
namespace {

// Describes the ghost's behaviour in each mood as data: a looping base clip, short idle clips, a
// bobbing motion, sentences, and weighted rules for the clips played in between. A rule names a
// clip by its index in kClips and can be limited by hour, by props (set A) or by the situation
// (set B). The rule arrays are checked for length by rules_of() and then gathered with the other
// arrays into kMoods, one row per mood. Nothing here picks a clip; the tables supply the chances
// and pauses that a chooser works with.
constexpr uint16_t kUmbrella = prop_bit(Prop::Umbrella);
constexpr uint16_t kWarm = prop_bit(Prop::Warm);
constexpr uint16_t kSnow = prop_bit(Prop::Snow);
constexpr uint16_t kSunglasses = prop_bit(Prop::Sunglasses);

// Situation set B bits the rules test.
constexpr uint16_t kDancing = 0x01;
// Goes with kDancing in the rules for clips 93 and 94, which therefore join the dance clips and do
// not replace them.
constexpr uint16_t kLongMusic = 0x02;
constexpr uint16_t kGenre1 = 0x04;
constexpr uint16_t kGenre2 = 0x08;
constexpr uint16_t kBored = 0x10;
constexpr uint16_t kLongStay = 0x20;
constexpr uint16_t kGenre3 = 0x80;
// Comes to 0x8C. As a deny mask it reserves a rule for music with none of the three genre bits
// set; a new genre bit has to be added here, or the general dance rules would stay open beside its
// own.
constexpr uint16_t kAnyGenre = kGenre1 | kGenre2 | kGenre3;

// A dance rule for a ghost without the warm prop, and its bundled-up twin.
constexpr ClipRule mild(uint16_t clip, uint8_t weight, uint16_t need_b, uint16_t deny_b = 0) {
  // Example: mild(85, 60, kDancing, kAnyGenre) gives need_b 0x01 and deny_b 0x8C, so the rule
  // applies while dancing, without the warm prop and without a genre.
  return {.clip = clip, .weight = weight, .deny_a = kWarm, .need_b = need_b, .deny_b = deny_b};
}
// Needs the very bit that mild() denies, so the two rules of a pair can never apply together. Use
// the same weight and masks for both, or the warm prop would change how often a dance appears. The
// paired clips also match in frame count and speed, such as 85 and 86 with 22 frames at 8 fps.
constexpr ClipRule cold(uint16_t clip, uint8_t weight, uint16_t need_b, uint16_t deny_b = 0) {
  return {.clip = clip, .weight = weight, .need_a = kWarm, .need_b = need_b, .deny_b = deny_b};
}

// A clip may appear in several rules: clip 14 has weight 8, and a second rule adds 8 more with
// sunglasses. Clip 61 is split on the warm prop instead, so just one of its rules can apply. Clips
// 50 and 51 both need the warm prop and are told apart by the umbrella. Among the mild dance
// rules, a genre opens a total weight of 255, of which 200 belongs to that genre's own clip;
// without a genre the total is 139, and the three genre clips get 3 each.
constexpr ClipRule kAwakeRules[] = {
    {.clip = 9, .weight = 24, .mirror = 1},
    {.clip = 10, .weight = 24, .repeats_min = 1, .repeats_max = 2},
    {.clip = 11, .weight = 8, .mirror = 1},
    {.clip = 12, .weight = 8, .boost_from = 6, .boost_to = 10},
    {.clip = 13, .weight = 8, .mirror = 1},
    {.clip = 14, .weight = 8},
    {.clip = 15, .weight = 8},
    {.clip = 16, .weight = 2, .cooldown = 120, .mirror = 1},
    {.clip = 17, .weight = 2, .cooldown = 120, .mirror = 1},
    {.clip = 18, .weight = 2, .cooldown = 120, .mirror = 1},
    {.clip = 20, .weight = 2, .hour_from = 12, .hour_to = 18, .boost_from = 13, .boost_to = 15,
     .cooldown = 120},
    {.clip = 12, .weight = 4, .hour_from = 20, .hour_to = 0},
    {.clip = 19, .weight = 1, .cooldown = 1440},
    {.clip = 14, .weight = 8, .need_a = kSunglasses},
    {.clip = 13, .weight = 16, .need_b = kBored, .mirror = 1},
    {.clip = 15, .weight = 16, .need_b = kBored},
    {.clip = 10, .weight = 12, .need_b = kBored, .repeats_min = 2, .repeats_max = 3},
    {.clip = 48, .weight = 16, .need_b = kBored, .cooldown = 20},
    {.clip = 49, .weight = 8, .hour_from = 18, .hour_to = 23, .cooldown = 40, .mirror = 1},
    {.clip = 50, .weight = 8, .need_a = kWarm, .deny_a = kUmbrella, .cooldown = 30},
    {.clip = 51, .weight = 8, .need_a = kUmbrella | kWarm, .cooldown = 30},
    {.clip = 54, .weight = 2, .need_a = kSnow, .cooldown = 60},
    {.clip = 61, .weight = 2, .deny_a = kWarm, .cooldown = 120},
    {.clip = 61, .weight = 6, .need_a = kWarm, .cooldown = 60},
    {.clip = 62, .weight = 10, .hour_from = 14, .hour_to = 16, .deny_a = kUmbrella,
     .cooldown = 1440},
    {.clip = 74, .weight = 8, .adult_scene = 2},
    mild(85, 60, kDancing, kAnyGenre),
    cold(86, 60, kDancing, kAnyGenre),
    mild(87, 70, kDancing, kAnyGenre),
    cold(88, 70, kDancing, kAnyGenre),
    mild(85, 55, kDancing | kGenre1),
    cold(86, 55, kDancing | kGenre1),
    mild(89, 200, kDancing | kGenre1),
    cold(90, 200, kDancing | kGenre1),
    mild(89, 3, kDancing, kAnyGenre),
    cold(90, 3, kDancing, kAnyGenre),
    mild(85, 25, kDancing | kGenre2),
    cold(86, 25, kDancing | kGenre2),
    mild(87, 30, kDancing | kGenre2),
    cold(88, 30, kDancing | kGenre2),
    mild(91, 200, kDancing | kGenre2),
    cold(92, 200, kDancing | kGenre2),
    mild(91, 3, kDancing, kAnyGenre),
    cold(92, 3, kDancing, kAnyGenre),
    mild(85, 25, kDancing | kGenre3),
    cold(86, 25, kDancing | kGenre3),
    mild(87, 30, kDancing | kGenre3),
    cold(88, 30, kDancing | kGenre3),
    mild(95, 200, kDancing | kGenre3),
    cold(96, 200, kDancing | kGenre3),
    mild(95, 3, kDancing, kAnyGenre),
    cold(96, 3, kDancing, kAnyGenre),
    mild(93, 8, kDancing | kLongMusic),
    cold(94, 8, kDancing | kLongMusic),
};

// Repeats the dance rules of the awake mood with smaller weights, since the other clips here weigh
// less in total too. With one genre set, the mild rules add up to 55, and 48 of that is the
// genre's own clip. Clip 19 has weight 2 and cooldown 120, against 1 and 1440 when awake, so it
// can come up far more often in this mood.
constexpr ClipRule kHappyRules[] = {
    {.clip = 21, .weight = 24, .repeats_min = 1, .repeats_max = 2},
    {.clip = 10, .weight = 8},
    {.clip = 22, .weight = 8, .mirror = 1},
    {.clip = 19, .weight = 2, .cooldown = 120},
    mild(85, 8, kDancing, kAnyGenre),
    cold(86, 8, kDancing, kAnyGenre),
    mild(87, 16, kDancing, kAnyGenre),
    cold(88, 16, kDancing, kAnyGenre),
    mild(85, 7, kDancing | kGenre1),
    cold(86, 7, kDancing | kGenre1),
    mild(89, 48, kDancing | kGenre1),
    cold(90, 48, kDancing | kGenre1),
    mild(89, 1, kDancing, kAnyGenre),
    cold(90, 1, kDancing, kAnyGenre),
    mild(85, 3, kDancing | kGenre2),
    cold(86, 3, kDancing | kGenre2),
    mild(87, 4, kDancing | kGenre2),
    cold(88, 4, kDancing | kGenre2),
    mild(91, 48, kDancing | kGenre2),
    cold(92, 48, kDancing | kGenre2),
    mild(91, 1, kDancing, kAnyGenre),
    cold(92, 1, kDancing, kAnyGenre),
    mild(85, 3, kDancing | kGenre3),
    cold(86, 3, kDancing | kGenre3),
    mild(87, 4, kDancing | kGenre3),
    cold(88, 4, kDancing | kGenre3),
    mild(95, 48, kDancing | kGenre3),
    cold(96, 48, kDancing | kGenre3),
    mild(95, 1, kDancing, kAnyGenre),
    cold(96, 1, kDancing, kAnyGenre),
    mild(93, 1, kDancing | kLongMusic),
    cold(94, 1, kDancing | kLongMusic),
};

// The umbrella rules out clip 55 and, together with the warm prop, exchanges clip 52 for 53. With
// the umbrella alone, clips 23 and 56 remain, so the mood does not run out of clips.
constexpr ClipRule kTiredRules[] = {
    {.clip = 23, .weight = 12},
    {.clip = 55, .weight = 8, .deny_a = kUmbrella},
    {.clip = 56, .weight = 8},
    {.clip = 52, .weight = 8, .need_a = kWarm, .deny_a = kUmbrella, .cooldown = 30},
    {.clip = 53, .weight = 8, .need_a = kUmbrella | kWarm, .cooldown = 30},
};

// Clip 24 holds 24 of the total weight of 48, half of the picks before cooldowns or repeats count.
// Clip 25 carries the kBare flag, so it is marked bare-only in kClips.
constexpr ClipRule kSulkyRules[] = {
    {.clip = 24, .weight = 24, .repeats_min = 1, .repeats_max = 2},
    {.clip = 25, .weight = 8, .mirror = 1},
    {.clip = 57, .weight = 8},
    {.clip = 58, .weight = 8},
};

// The long stay bit exchanges clip 59 for clip 60. The share of the exchanged clip rises with it,
// from 16 of 40 to 24 of 48. The bit belongs with long_stay in this mood's row, the one row that
// sets it.
constexpr ClipRule kWaitingRules[] = {
    {.clip = 26, .weight = 24, .repeats_min = 1, .repeats_max = 2},
    {.clip = 59, .weight = 16, .deny_b = kLongStay},
    {.clip = 60, .weight = 24, .need_b = kLongStay},
};

// None of these three clips has cues or a starting sound, so they cannot request a sound while the
// ghost sleeps.
constexpr ClipRule kAsleepRules[] = {
    {.clip = 64, .weight = 16},
    {.clip = 65, .weight = 12},
    {.clip = 66, .weight = 6},
};

// The first number is the clip. Clip 1 has four frames at 16 fps and lasts a quarter of a second;
// it does not loop, so it is a short interruption of the base clip.
constexpr IdleSlot kAwakeSlots[] = {{1, 2500, 6000, 15}};
constexpr IdleSlot kTiredSlots[] = {{4, 5000, 12000, 0}};
constexpr IdleSlot kSulkySlots[] = {{6, 6000, 14000, 0}};
constexpr IdleSlot kWaitingSlots[] = {{8, 2000, 4500, 10}};

// Offsets in pixels, stepped through in a cycle; negative values lift the ghost. Values repeat
// where it should linger, as there is no duration per step.
constexpr int8_t kAwakeBob[] = {0, 0, -1, -1};
constexpr int8_t kHappyBob[] = {0, -2, -3, -2, 0, 0};
// Positive values, so the tired ghost sinks below its resting place where the awake one rises
// above it.
constexpr int8_t kTiredBob[] = {0, 0, 1, 1};
// Shared by the sulky and the asleep mood. One zero entry keeps the ghost in place while the table
// is still not empty.
constexpr int8_t kStillBob[] = {0};
constexpr int8_t kWaitingBob[] = {0, 0, -1, 0};

constexpr const char* kAwakeDe[] = {"Huhu!", "Ich schwebe hier nur rum.", "Was machen wir heute?",
                                    "Buh! … war das gruselig?"};
constexpr const char* kAwakeEn[] = {"Hi there!", "Just floating around.",
                                    "What are we doing today?", "Boo! … was that scary?"};
constexpr const char* kHappyDe[] = {"Hihi, das kitzelt!", "Nochmal!", "Du bist der Beste.",
                                    "Ich glühe vor Freude!"};
constexpr const char* kHappyEn[] = {"Hehe, that tickles!", "Again!", "You're the best.",
                                    "I'm glowing with joy!"};
constexpr const char* kTiredDe[] = {"Gääähn …", "Geister brauchen auch Schlaf.",
                                    "Nur noch fünf Minuten …", "Zzz …"};
constexpr const char* kTiredEn[] = {"Yaaawn …", "Ghosts need sleep too.", "Just five more minutes …",
                                    "Zzz …"};
constexpr const char* kSulkyDe[] = {"…", "Ich bin unsichtbar. Für dich.", "Pff.",
                                    "Ach, jetzt kommst du also."};
constexpr const char* kSulkyEn[] = {"…", "I'm invisible. To you.", "Hmph.", "Oh, now you show up."};
constexpr const char* kWaitingDe[] = {"Psst! Da wartet jemand auf dich!",
                                      "Hallo? Du wirst gebraucht!", "Schnell, schnell!"};
constexpr const char* kWaitingEn[] = {"Psst! Someone is waiting for you!", "Hello? You're needed!",
                                      "Quick, quick!"};
constexpr const char* kAsleepDe[] = {"Zzz …", "Ich mach nur kurz die Augen zu …", "Gute Nacht …",
                                     "Mmh … fünf Minuten …"};
constexpr const char* kAsleepEn[] = {"Zzz …", "Just resting my eyes …", "Good night …",
                                     "Mmh … five more minutes …"};

// The chooser reads at most 64 rules of a mood.
template <std::size_t N>
constexpr std::span<const ClipRule> rules_of(const ClipRule (&rules)[N]) {
  // Taking the array by reference keeps its length N, which a pointer would lose, so a table that
  // grows too long stops the build instead of having its last rules ignored. The awake mood has 54
  // rules and room for ten more. The span refers to the array passed in, which must therefore be
  // static.
  static_assert(N <= 64);
  return rules;
}

}  // namespace

// The rows stand in the order awake, happy, tired, sulky, waiting, asleep, and a row is known by
// its position alone, so they must not be rearranged on their own. Each base clip has the loop
// flag, as it has to fill the time between the chosen clips. Awake and happy, the two moods with
// dance rules, are also the two that set rule_scale. The offsets dx and dy move the whole ghost:
// tired sits 2 lower and sulky 4 to the left.
const std::array<MoodRow, kMoodCount> kMoods{{
    {.base_clip = 0, .idle_slots = kAwakeSlots,
     .bob = kAwakeBob, .bob_rate = 2,
     .lines = {kAwakeDe, kAwakeEn},
     .rules = rules_of(kAwakeRules),
     .short_pause = {8, 20}, .avoid_last = 1, .burst = {2, 4},
     .long_pause = {130, 340}, .long_pause_b0 = {30, 75},
     .rule_scale = 50, .forget_recent = 1},
    {.base_clip = 2,
     .bob = kHappyBob, .bob_rate = 8,
     .lines = {kHappyDe, kHappyEn},
     .rules = rules_of(kHappyRules),
     .short_pause = {5, 10}, .avoid_last = 1, .burst = {0, 0},
     .rule_scale = 50},
    {.base_clip = 3, .idle_slots = kTiredSlots,
     .bob = kTiredBob, .bob_rate = 1, .dx = 0, .dy = 2,
     .lines = {kTiredDe, kTiredEn},
     .rules = rules_of(kTiredRules),
     .short_pause = {10, 25}, .burst = {1, 2}, .long_pause = {150, 420}},
    {.base_clip = 5, .idle_slots = kSulkySlots,
     .bob = kStillBob, .bob_rate = 1, .dx = -4, .dy = 0,
     .lines = {kSulkyDe, kSulkyEn},
     .rules = rules_of(kSulkyRules),
     .short_pause = {8, 20}, .burst = {1, 3}, .long_pause = {50, 150}},
    {.base_clip = 7, .idle_slots = kWaitingSlots,
     .bob = kWaitingBob, .bob_rate = 4,
     .lines = {kWaitingDe, kWaitingEn},
     .rules = rules_of(kWaitingRules),
     .short_pause = {3, 8}, .burst = {2, 3}, .long_pause = {10, 25},
     .long_stay = 120, .long_stay_percent = 250},
    {.base_clip = 63,
     .bob = kStillBob, .bob_rate = 1,
     .lines = {kAsleepDe, kAsleepEn},
     .rules = rules_of(kAsleepRules),
     .short_pause = {40, 90}, .avoid_last = 1, .burst = {1, 1}, .long_pause = {120, 360}},
}};

}  // namespace vormelind::ghost
