// What the ghost wears and holds: the seven anchors and the 35 part
// placements (eight accessories, then weather props and assistant icons).
#include "character/ghost/ghost_art.h"
#include "character/ghost/ghost_tables.h"

namespace vormelind::ghost {
namespace {

// Fills a place in an anchor's six-point list that has no point of its own, so that each list
// keeps its full length and the later entries keep their positions.
constexpr AnchorPoint kDefault{kNoAnchor, kNoAnchor};

// The low six bits, one for each mood number from 0 to 5 in ghost_traits.cpp. A seventh mood would
// need a wider mask here, or the rows that use it would leave that mood out.
constexpr uint8_t kAllMoods = 0x3F;
constexpr uint8_t kAwakeOnly = mood_bit(Mood::Awake);
// With the mood numbers of ghost_traits.cpp this is bits 0, 1 and 4, or 0x13. Tired, sulky and
// asleep are left out.
constexpr uint8_t kActive = mood_bit(Mood::Awake) | mood_bit(Mood::Happy) | mood_bit(Mood::Waiting);
// Unlike kActive this lets sulky in and leaves happy out. One status row below uses it.
constexpr uint8_t kStormMoods =
    mood_bit(Mood::Awake) | mood_bit(Mood::Sulky) | mood_bit(Mood::Waiting);

constexpr uint16_t kUmbrella = prop_bit(Prop::Umbrella);
constexpr uint16_t kWarm = prop_bit(Prop::Warm);
constexpr uint16_t kSunglasses = prop_bit(Prop::Sunglasses);
constexpr uint16_t kSweat = prop_bit(Prop::Sweat);
constexpr uint16_t kWindy = prop_bit(Prop::Windy);
constexpr uint16_t kFocus = prop_bit(Prop::Focus);
constexpr uint16_t kListening = prop_bit(Prop::Listening);
constexpr uint16_t kMusic = prop_bit(Prop::Music);

constexpr uint8_t kHead = slot_bit(AccessorySlot::Head);
constexpr uint8_t kEyes = slot_bit(AccessorySlot::Eyes);
constexpr uint8_t kEars = slot_bit(AccessorySlot::Ears);
constexpr uint8_t kNeck = slot_bit(AccessorySlot::Neck);
constexpr uint8_t kHand = slot_bit(AccessorySlot::Hand);
constexpr uint8_t kAbove = slot_bit(AccessorySlot::Above);

// Image numbers for the placements, running from 0 to 53 over all the lists without a gap. place()
// takes each list as a span, which does not own its elements, so the lists need static storage.
// The number in a name is the position of its row in kPlacements.
constexpr uint16_t kImg0[] = {0};
constexpr uint16_t kImg1[] = {1};
constexpr uint16_t kImg2[] = {2};
constexpr uint16_t kImg3[] = {3};
constexpr uint16_t kImg4[] = {4};
constexpr uint16_t kImg5[] = {5};
constexpr uint16_t kImg6[] = {6};
constexpr uint16_t kImg7[] = {7, 8};
constexpr uint16_t kImg8[] = {9};
constexpr uint16_t kImg9[] = {10, 11};
constexpr uint16_t kImg10[] = {12, 13};
constexpr uint16_t kImg11[] = {14};
constexpr uint16_t kImg12[] = {15};
constexpr uint16_t kImg13[] = {16};
constexpr uint16_t kImg14[] = {17, 18};
constexpr uint16_t kImg15[] = {19};
constexpr uint16_t kImg16[] = {20, 21};
constexpr uint16_t kImg17[] = {22};
constexpr uint16_t kImg18[] = {23, 24};
constexpr uint16_t kImg19[] = {25, 26, 27};
constexpr uint16_t kImg20[] = {28, 29};
constexpr uint16_t kImg21[] = {30, 31, 32};
constexpr uint16_t kImg22[] = {33, 34};
constexpr uint16_t kImg23[] = {35, 36};
constexpr uint16_t kImg24[] = {37};
constexpr uint16_t kImg25[] = {38, 39};
constexpr uint16_t kImg26[] = {40, 41};
constexpr uint16_t kImg27[] = {42, 43};
constexpr uint16_t kImg28[] = {44, 45};
constexpr uint16_t kImg29[] = {46, 47};
constexpr uint16_t kImg30[] = {48};
constexpr uint16_t kImg31[] = {49};
constexpr uint16_t kImg32[] = {50, 51, 52};
// There is no list for row 33, because that row shows kImg4 again, the image of the headphones
// accessory, with the same pivot of 19, 3.
constexpr uint16_t kImg34[] = {53};

// Short form of a placement, filled by position in the table below. The two masks at the front
// have the same type, so swapping them still compiles and turns the condition round.
struct Row {
  uint16_t need;
  uint16_t deny;
  uint8_t moods;
  uint8_t anchor;
  uint8_t fps;
  // The pivots are signed because several rows use negative values, down to -20. An int8_t holds
  // -128 to 127, and braces reject a constant outside that range.
  int8_t pivot_x;
  int8_t pivot_y;
  const char* accessory;
  uint8_t slots;
  // Rows driven by a status carry exactly one bit here, from 0x1 to 0x800, and the others carry 0.
  // Two rows may share a bit: 0x10 has one for the slot above the head and one for the head
  // itself, which is denied while warm.
  uint16_t status;
};

// Spells a row out as a full placement and sets front to 1 for all of them. The designators have
// to follow the order in which PartPlacement declares its members, or the initialiser does not
// compile.
constexpr PartPlacement place(const Row& r, std::span<const uint16_t> images) {
  return {.need_props = r.need, .deny_props = r.deny, .mood_mask = r.moods, .anchor = r.anchor,
          .front = 1, .fps = r.fps, .pivot_x = r.pivot_x, .pivot_y = r.pivot_y,
          .images = images, .accessory = r.accessory,
          .slots = r.slots, .status_bits = r.status};
}

}  // namespace

// The position here is the number that a row's anchor field uses, so anchors must not be reordered
// without changing the rows. Each entry has a base point, six points in mood order and its
// per-frame points. Entry i must take kAnchorFrames[i]. The first anchor, for example, sits at 50,
// 60 but has 50, 55 of its own for happy and 50, 64 for tired.
const std::array<PartAnchor, 7> kAnchors{{
    {{50, 60}, {kDefault, {50, 55}, {50, 64}, {46, 61}, {50, 55}, kDefault}, kAnchorFrames[0].data()},
    {{31, 34}, {kDefault, kDefault, kDefault, kDefault, kDefault, kDefault}, kAnchorFrames[1].data()},
    {{31, 58}, {kDefault, kDefault, kDefault, kDefault, kDefault, kDefault}, kAnchorFrames[2].data()},
    {{24, 47}, {kDefault, kDefault, kDefault, {22, 47}, {23, 46}, kDefault}, kAnchorFrames[3].data()},
    {{14, 60}, {kDefault, {14, 55}, {14, 64}, kDefault, {14, 55}, kDefault}, kAnchorFrames[4].data()},
    {{31, 62}, {kDefault, kDefault, kDefault, kDefault, kDefault, kDefault}, kAnchorFrames[5].data()},
    {{31, 60}, {kDefault, {31, 55}, {31, 64}, kDefault, {31, 55}, kDefault}, kAnchorFrames[6].data()},
}};

// The named accessories come first, with no props, slots or status bits. If need means all of its
// bits and deny none of them, the four umbrella rows exclude each other: umbrella with wind but no
// warm clothing fits only the row with kImg16. The three rows with pictures 8 to 13 split warm and
// windy in the same way. Fewer rows than kPlacementCount would still compile and leave blank
// entries at the end, so count and table must change together.
const std::array<PartPlacement, kPlacementCount> kPlacements{{
    place({0, 0, kAllMoods, 1, 0, 22, 3, "bow", 0, 0}, kImg0),
    place({0, 0, kAllMoods, 1, 0, 1, 16, "party_hat", 0, 0}, kImg1),
    place({0, 0, kAllMoods, 3, 0, 7, 2, "glasses", 0, 0}, kImg2),
    place({0, 0, kAllMoods, 0, 0, 7, 25, "flower", 0, 0}, kImg3),
    place({0, 0, kAllMoods, 1, 0, 19, 3, "headphones", 0, 0}, kImg4),
    place({0, 0, kAllMoods, 1, 0, 7, 9, "crown", 0, 0}, kImg5),
    place({0, 0, kAllMoods, 1, 0, 11, 17, "wizard_hat", 0, 0}, kImg6),
    place({0, 0, kAllMoods, 1, 2, 8, 10, "halo", 0, 0}, kImg7),
    place({kWarm, kWindy, kAllMoods, 2, 0, 16, 0, nullptr, kNeck, 0}, kImg8),
    place({kWarm | kWindy, 0, kAllMoods, 2, 6, 16, 1, nullptr, kNeck, 0}, kImg9),
    place({kWindy, kWarm, kAllMoods, 2, 6, 16, 1, nullptr, kNeck, 0}, kImg10),
    place({kWarm, 0, kAllMoods, 1, 0, 14, 6, nullptr, kHead | kEars | kAbove, 0}, kImg11),
    place({kFocus, kWarm, kAllMoods, 1, 0, 14, -4, nullptr, kHead, 0}, kImg12),
    place({kSunglasses, 0, kAllMoods, 3, 0, 7, 0, nullptr, kEyes, 0}, kImg13),
    place({kSweat, 0, kAllMoods, 1, 3, -10, -3, nullptr, 0, 0}, kImg14),
    place({kUmbrella, kWarm | kWindy, kAllMoods, 0, 0, 29, 44, nullptr, kHand | kAbove, 0}, kImg15),
    place({kUmbrella | kWindy, kWarm, kAllMoods, 0, 4, 29, 45, nullptr, kHand | kAbove, 0}, kImg16),
    place({kUmbrella | kWarm, kWindy, kAllMoods, 0, 0, 29, 49, nullptr, kHand | kAbove, 0}, kImg17),
    place({kUmbrella | kWarm | kWindy, 0, kAllMoods, 0, 4, 29, 50, nullptr, kHand | kAbove, 0},
          kImg18),
    place({0, 0, kAwakeOnly, 1, 2, -11, 14, nullptr, kAbove, 0x1}, kImg19),
    place({0, 0, kActive, 3, 2, 17, 3, nullptr, kEyes | kHand, 0x2}, kImg20),
    place({0, 0, kActive, 5, 8, 16, 4, nullptr, 0, 0x4}, kImg21),
    place({0, 0, kActive, 1, 2, 30, -3, nullptr, 0, 0x8}, kImg22),
    place({0, 0, kActive, 1, 4, 30, 2, nullptr, kAbove, 0x10}, kImg23),
    place({0, kWarm, kActive, 1, 0, 15, 2, nullptr, kHead, 0x10}, kImg24),
    place({0, 0, kActive, 1, 3, 14, -3, nullptr, 0, 0x20}, kImg25),
    place({0, 0, kActive, 4, 3, 6, 11, nullptr, kHand, 0x40}, kImg26),
    place({0, 0, kActive, 6, 6, 23, 38, nullptr, kHand, 0x80}, kImg27),
    place({0, 0, kStormMoods, 1, 4, 21, 13, nullptr, kAbove, 0x100}, kImg28),
    place({0, 0, kActive, 5, 3, -20, 6, nullptr, 0, 0x200}, kImg29),
    place({0, kWarm, kActive, 1, 0, 6, 13, nullptr, kHead, 0x400}, kImg30),
    place({0, 0, kActive, 0, 0, 3, 14, nullptr, kHand, 0x800}, kImg31),
    place({kListening, 0, kAllMoods, 1, 5, 31, -7, nullptr, kEars, 0}, kImg32),
    place({kMusic, kWarm, kAllMoods, 1, 0, 19, 3, nullptr, kEars, 0}, kImg4),
    place({kWarm | kMusic, 0, kAllMoods, 1, 0, 19, 8, nullptr, kEars, 0}, kImg34),
}};

}  // namespace vormelind::ghost
