// The ghost's traits: gaze, eyes, squash, mood transitions, touch zones and
// the lines of touch and chatter.
#include "character/ghost/ghost_squash.h"
#include "character/ghost/ghost_tables.h"

namespace vormelind::ghost {
namespace {

// These numbers must equal the values of Mood, since CharacterAnimator casts the enum to a number
// and looks up transitions with it. They are also the bit positions in the mood masks of kTraits.
constexpr uint8_t kAwake = 0;
constexpr uint8_t kHappy = 1;
constexpr uint8_t kTired = 2;
constexpr uint8_t kSulky = 3;
constexpr uint8_t kWaiting = 4;
constexpr uint8_t kAsleep = 5;

// Each entry is x, y, width and height. look_at() averages the centres, here 26, 49 and 38, 49,
// and so measures the gaze from 32, 49.
constexpr EyeRect kEyes[] = {{20, 44, 12, 10}, {32, 44, 12, 10}};
constexpr uint8_t kPupils[] = {4, 3};

// The first entry with the best score wins, so the order matters.
constexpr MoodTransition kTransitions[] = {
    {kAwake, kAsleep, 68},   {kHappy, kAsleep, 68},   {kSulky, kAsleep, 68},
    {kWaiting, kAsleep, 68}, {kTired, kAsleep, 69},   {kAsleep, kAwake, 70},
    {kAsleep, kHappy, 70},   {kAsleep, kSulky, 70},   {kAsleep, kWaiting, 70},
    {kAsleep, kTired, 71},   {kAnyMood, kTired, 27},  {kSulky, kTired, 28},
    {kTired, kAwake, 29},    {kTired, kHappy, 30},    {kTired, kWaiting, 31},
    {kTired, kSulky, 33},    {kAnyMood, kSulky, 32},  {kSulky, kAwake, 34},
    {kSulky, kHappy, 35},    {kSulky, kWaiting, 39},  {kAnyMood, kHappy, 36},
    {kHappy, kAwake, 37},    {kWaiting, kAwake, 40},  {kAnyMood, kWaiting, 38},
};

// Hands first: they lie over the head and tummy boxes.
constexpr TouchZone kTouchZones[] = {
    {.kind = 3, .x = 6, .y = 52, .w = 11, .h = 13, .clip = 45},
    {.kind = 3, .x = 47, .y = 52, .w = 11, .h = 13, .clip = 45},
    {.kind = 2, .x = 14, .y = 68, .w = 36, .h = 12, .clip = 44},
    {.kind = 0, .x = 14, .y = 30, .w = 36, .h = 23, .clip = 42},
    {.kind = 1, .x = 16, .y = 53, .w = 32, .h = 15, .clip = 43},
};

constexpr uint16_t kShowoffClips[] = {22, 19, 18};

// Percent of normal activity for each hour from 0 to 23. plan_next_rule() divides 10000 by the
// percentage, so 60 at midnight stretches the pauses to 166 percent and 110 at eleven shortens
// them to 90.
constexpr uint8_t kHourActivity[24] = {60, 60,  60,  60,  60, 60, 65, 70,  80,  95, 105, 110,
                                       105, 90, 85, 95, 105, 105, 95, 85, 75, 70, 65, 60};

// The lines come in pairs of lists, German first and then English, with equal length and matching
// order. kTraitLines joins each pair in that same order.
constexpr const char* kStrokeDe[] = {"Mmmh, schön.", "Hehe, kraul weiter!", "Geisterkopf kraulen, ja!"};
constexpr const char* kStrokeEn[] = {"Mmmh, nice.", "Hehe, keep going!", "Ghost head scratches, yes!"};
constexpr const char* kBellyDe[] = {"Hihi, das kitzelt!", "Nicht am Bauch! Hihihi!", "Kicher, kicher!"};
constexpr const char* kBellyEn[] = {"Hehe, that tickles!", "Not the tummy! Hehehe!", "Giggle, giggle!"};
constexpr const char* kHemDe[] = {"Huch! Meine Zipfel!", "Uih, da bin ich kitzlig!", "Hui, nicht am Saum!"};
constexpr const char* kHemEn[] = {"Eek! My hem!", "Ooh, I'm ticklish there!", "Whoa, not the hem!"};
constexpr const char* kWaveDe[] = {"Huhu! *wink*", "Hallo zurück!", "Gib mir fünf!"};
constexpr const char* kWaveEn[] = {"Hi hi! *wave*", "Hello back!", "High five!"};
constexpr const char* kPokedDe[] = {"Hey!", "He, nicht so oft!", "Hey, ich bin doch kein Knopf!"};
constexpr const char* kPokedEn[] = {"Hey!", "Hey, not so often!", "Hey, I'm not a button!"};
constexpr const char* kEnoughDe[] = {"Hmpf. Jetzt reicht's.", "Buh! Lass mich mal kurz!", "Pff. Genug gepikst."};
constexpr const char* kEnoughEn[] = {"Hmph. That's enough.", "Boo! Give me a moment!", "Pff. Enough poking."};
constexpr const char* kShowoffDe[] = {"Psst, schau mal!", "Guck mal, was ich kann!", "Hopp, hopp, schau her!"};
constexpr const char* kShowoffEn[] = {"Psst, look!", "Look what I can do!", "Shoo shoo, watch this!"};
constexpr const char* kMusingsDe[] = {
    "Ich frag mich, ob Wolken schmecken.", "Wenn ich groß bin, werd ich ein Nebel.",
    "Ob Gespenster auch Gänsehaut kriegen?", "Ich hab heute dreimal geblinzelt. Glaub ich.",
    "Was wohl hinter dem Bildschirmrand ist?"};
constexpr const char* kMusingsEn[] = {
    "I wonder if clouds taste of anything.", "When I grow up I'll be a fog.",
    "Do ghosts get goosebumps?", "I blinked three times today. I think.",
    "I wonder what's past the edge of the screen."};

// Slots 8..11 stay empty.
constexpr LinePair kTraitLines[kTraitLineSlots] = {
    {kStrokeDe, kStrokeEn},   {kBellyDe, kBellyEn}, {kHemDe, kHemEn},
    {kWaveDe, kWaveEn},       {kPokedDe, kPokedEn}, {kEnoughDe, kEnoughEn},
    {kShowoffDe, kShowoffEn}, {kMusingsDe, kMusingsEn},
};

}  // namespace

// The units differ: glance times are milliseconds, while the pulse and lean pauses are seconds
// that the animator multiplies by 1000. glance_moods 0x13 is awake, happy and waiting; pulse_moods
// 0x0D is awake, tired and sulky, and it governs leaning too. attention_clip counts from one, with
// 0 for none, so 48 plays clip 47, whereas the clips in kTransitions count from zero. After 60
// idle minutes bored_percent halves the long pauses. A bob_jitter of 15 lets a bob cycle last 85
// to 115 percent of its nominal length.
const CharacterTraits kTraits{
    .gaze_x = 2,
    .gaze_y = 1,
    .glance_moods = 0x13,
    .eyes = kEyes,
    .pupil_indices = kPupils,
    .eye_white = 2,
    .squash_rows = kSquashRows,
    .squash_columns = kSquashColumns,
    .squash_max = 2,
    .motion_trail = 68,
    .dot_colour = 0xFF97,
    .transitions = kTransitions,
    .touch_zones = kTouchZones,
    .pestered_clip = 46,
    .fed_up_clip = 47,
    .attention_clip = 48,
    .showoff_clips = kShowoffClips,
    .trait_lines = kTraitLines,
    .glance_pause = {700, 3500},
    .glance_hold = {400, 2600},
    .bob_jitter = 15,
    .pulse_pause = {90, 300},
    .lean_pause = {20, 70},
    .pulse_moods = 0x0D,
    .hour_activity = kHourActivity,
    .bored_after = 60,
    .bored_percent = 50,
    .favourite_boost = 3,
    .ears_clip = 73,
};

}  // namespace vormelind::ghost
