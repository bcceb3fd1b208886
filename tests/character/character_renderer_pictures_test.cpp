// Whole pictures of the built-in character, pinned by a hash of everything
// the renderer hands out: colour, alpha and kind planes, the changed
// rectangles and the scaled canvas they were copied into. Any change of a
// single pixel fails; a deliberate change of the art or of a drawing rule
// updates the hash beside its case.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "character/drawing/character_renderer.h"
#include "character/ghost/ghost_character.h"
#include "core/prop_words.h"

namespace vormelind {
namespace {

// Each picture pixel becomes a 3 x 3 block, so the canvas is 192 x 288, 55296 pixels in each
// plane. The value goes to blit_scaled_alpha as well, so scale and canvas size have to change
// together, and the pinned hashes with them.
constexpr int kScale = 3;
constexpr int kCanvasWidth = 64 * kScale;
constexpr int kCanvasHeight = 96 * kScale;
// Well above zero because the first picture of a case is drawn at kStartMs + since_ms - kStepMs; a
// start below 40 ms would wrap the unsigned clock for cases with since_ms 0.
constexpr uint32_t kStartMs = 100000;
constexpr uint32_t kStepMs = 40;

// A single choice per case, so the table cannot ask for fireworks and confetti together.
enum class Burst : uint8_t { None, Fireworks, Confetti };

// Turns a list of props into a mask in which each enumerator's value is its bit index: a value of
// 3 sets 0x8. A repeated prop changes nothing, an empty list gives 0, and a value of 16 or more
// would be cut off by the 16-bit cast.
constexpr uint16_t prop_bits(std::initializer_list<Prop> list) {
  uint16_t bits = 0;
  for (Prop p : list) bits |= static_cast<uint16_t>(1u << static_cast<int>(p));
  return bits;
}

// One row of the table. The defaults make up the plain picture, so a row names only what differs
// from it. Rows use designated initializers, which must follow the declaration order; moving a
// field here breaks the rows that name it together with its neighbours.
struct Case {
  const char* name;
  // A new row may leave this out at first: the comparison then fails and prints the hash to enter.
  uint64_t hash = 0;
  AnimPose pose{};
  uint8_t mood = 0;
  // The inverse of the renderer's switch: true leads to set_alpha_mode(false).
  bool opaque = false;
  bool outline = true;
  bool picture_shadow = true;
  int appear_level = CharacterRenderer::kFullyShown;
  int glint_size = 0;
  int glint_count = 3;
  // A bit mask handed to set_worn as it is. 0x85 sets bits 0, 2 and 7; the rows with 0x55 and 0xAA
  // split the eight bits of 0xFF between them.
  uint32_t worn = 0;
  // A bit mask too: the rows use 0x3F for bits 0 to 5, 0xFC0 for bits 6 to 11 and 0xFFF for all
  // twelve.
  uint16_t status = 0;
  WeatherOutfit outfit{};
  Burst burst = Burst::None;
  uint32_t since_ms = 0;  // from the burst's start and the outfit's arrival
};

// FNV-1a over the bytes of whatever is fed in.
struct Hash {
  // Carries the running state between calls, so the order in which data is fed in matters as much
  // as the data. Feeding the same planes in another order invalidates the pinned values.
  uint64_t value = 0xCBF29CE484222325ull;
  void bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    // Xor first, then multiply; the product is meant to wrap at 64 bits, which is well defined for
    // unsigned types.
    for (std::size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 0x100000001B3ull;
  }
  // Hashes the elements as they lie in memory, so 16-bit colours enter in the byte order of the
  // host. The length is not fed in separately, and an empty plane leaves the value as it was.
  template <typename T>
  void plane(const std::vector<T>& v) {
    bytes(v.data(), v.size() * sizeof(T));
  }
};

// The renderer with the view's canvas beside it, each picture folded into one hash.
struct PictureStage {
  // The alpha plane takes its size from colour, which works only because colour is declared first
  // and members are initialised in declaration order. Both vectors start as zeros, so canvas
  // pixels that no rectangle ever covers hash as 0.
  PictureStage() : colour(kCanvasWidth * kCanvasHeight), alpha(colour.size()) {
    r.bind(&kGhostCharacter);
  }
  // Renders one picture, copies just the changed rectangles to the canvas and hashes the result.
  // The canvas is kept between calls, as a view would keep it: a rectangle that is too small
  // leaves old pixels there, which finish() then folds into the hash.
  void draw(const AnimPose& pose, uint8_t mood, uint32_t now_ms) {
    r.render(pose, mood, now_ms);
    DirtyRect rects[CharacterRenderer::kMaxDirtyRects];
    // Asked for after render(), since the rectangles describe the picture just drawn.
    const int n = r.dirty_rects(rects, CharacterRenderer::kMaxDirtyRects);
    for (int i = 0; i < n; ++i) {
      r.blit_scaled_alpha(rects[i], kScale, colour.data(), alpha.data(), kCanvasWidth);
      // The raw struct is hashed in list order, so the same area reported as other rectangles, or
      // in another order, also counts as a change.
      hash.bytes(&rects[i], sizeof(DirtyRect));
    }
    // The count is fed in even when it is 0, so a picture without changed rectangles still leaves
    // its mark.
    hash.bytes(&n, sizeof n);
    hash.plane(r.colour());
    hash.plane(r.alpha());
    hash.plane(r.pixel_kind());
  }
  // Call once, after the last draw: the canvas is hashed only here, and a second call would fold
  // it in again and return another value.
  uint64_t finish() {
    hash.plane(colour);
    hash.plane(alpha);
    return hash.value;
  }

  CharacterRenderer r;
  std::vector<uint16_t> colour;
  std::vector<uint8_t> alpha;
  Hash hash;
};

// A plain picture before and after the case's, so that both what it changes
// and what it leaves behind count.
uint64_t picture_hash(const Case& c) {
  // A fresh stage for each case keeps state from leaking between rows, so rows can be added or
  // reordered without touching other hashes.
  PictureStage s;
  s.r.set_alpha_mode(!c.opaque);
  s.r.set_outline(c.outline);
  s.r.set_picture_shadow(c.picture_shadow);
  s.r.set_appear_level(c.appear_level);
  s.r.set_glints(c.glint_size, c.glint_count);
  s.r.set_worn(c.worn);
  s.r.set_status_bits(c.status);
  // The outfit arrives at kStartMs, as do the bursts below, so since_ms is the age of both in the
  // middle picture.
  s.r.set_props(c.outfit, kStartMs);
  if (c.burst == Burst::Fireworks) s.r.start_fireworks(kStartMs);
  if (c.burst == Burst::Confetti) s.r.start_confetti(kStartMs);
  const uint32_t now = kStartMs + c.since_ms;
  // Only the pose is plain here; mood, worn items, glints, outfit and burst apply to all three
  // pictures. With since_ms 1600 they are drawn 1560, 1600 and 1640 ms after the start.
  s.draw(AnimPose{}, c.mood, now - kStepMs);
  s.draw(c.pose, c.mood, now);
  // Going back to the default pose shows whether pixels of the case's pose are cleared, on the
  // renderer's planes and on the canvas.
  s.draw(AnimPose{}, c.mood, now + kStepMs);
  return s.finish();
}

// Every frame of the art in turn on one renderer, the pose varied as it goes.
uint64_t every_frame_hash(bool opaque) {
  PictureStage s;
  s.r.set_alpha_mode(!opaque);
  const int frames = static_cast<int>(kGhostCharacter.frames.size());
  for (int f = 0; f < frames; ++f) {
    AnimPose pose{};
    pose.frame = static_cast<uint16_t>(f);
    // Different divisors keep the settings from moving in step: squash, x and y meet in every
    // combination within 315 frames. Frame 143, for example, gets squash 1, x 4, y 0, gaze_x 1,
    // motion and mirroring both on, worn 0x85 and mood 5, at 105720 ms.
    pose.squash = f % 5 - 2;
    pose.x = f % 9 - 4;
    pose.y = f % 7 - 3;
    pose.gaze_x = f % 3 - 1;
    pose.motion_x = f % 11 == 0 ? 1 : 0;
    pose.mirrored = f % 13 == 0 ? 1 : 0;
    // Every fourth frame wears nothing. Set before draw() because the renderer keeps the mask
    // until it is changed.
    s.r.set_worn(f % 4 == 0 ? 0u : 0x85u);
    s.draw(pose, static_cast<uint8_t>(f % 6), kStartMs + static_cast<uint32_t>(f) * kStepMs);
  }
  return s.finish();
}

// Named outfits for rows below; the fields left out keep their defaults, so no rain level is set
// along with the umbrella.
const WeatherOutfit kUmbrella{.props = prop_bits({Prop::Umbrella})};
const WeatherOutfit kWarmWindy{.props = prop_bits({Prop::Warm, Prop::Windy})};

// Some rows share a hash on purpose of the drawing rules they pin. "fireworks over" equals "plain"
// because its three pictures, from 4260 ms on, come after the show. "gaze unglancing" and "mood 7"
// equal "plain" too, so the gaze, and for mood 7 the worn mask, has no effect there. "unknown
// frame" matches "moved off".
const Case kCases[] = {
    {.name = "plain", .hash = 0x0FB776E242AC4A58},
    {.name = "frame 1", .hash = 0xF7F3EBCB5FE08942, .pose = {.frame = 1}},
    {.name = "frame 500", .hash = 0x5E18DE2E48299ADE, .pose = {.frame = 500}},
    {.name = "last frame", .hash = 0xC5D9B7D5AE586735, .pose = {.frame = 1229}},
    {.name = "unknown frame", .hash = 0x37DA451D2700BDC7, .pose = {.frame = 5000}},
    {.name = "squash -2", .hash = 0x5AC671CE529E5F10, .pose = {.frame = 2, .squash = -2}},
    {.name = "squash -1", .hash = 0x4F37DBECD8FFBF6C, .pose = {.frame = 2, .squash = -1}},
    {.name = "squash 1", .hash = 0x1D1F4FB051FCD894, .pose = {.frame = 2, .squash = 1}},
    {.name = "squash 2", .hash = 0xCF53ABF6C57D319C, .pose = {.frame = 2, .squash = 2}},
    {.name = "moved near", .hash = 0x5124AC6D9AD866F0, .pose = {.x = 3, .y = 2}},
    {.name = "moved left", .hash = 0xB57F3000D8DF2233, .pose = {.x = -7, .y = -5}},
    {.name = "moved far right", .hash = 0xFB672B595888F53B, .pose = {.x = 12}},
    {.name = "moved far up", .hash = 0x913609D50261BA68, .pose = {.y = -30}},
    {.name = "moved off", .hash = 0x37DA451D2700BDC7, .pose = {.x = 70, .y = 100}},
    {.name = "gaze", .hash = 0xCBF35BC06F343830, .pose = {.gaze_x = 2, .gaze_y = 1}},
    {.name = "gaze back", .hash = 0x6E4D7EEC717CB2F0, .pose = {.gaze_x = -2, .gaze_y = -1},
     .mood = 4},
    {.name = "gaze unglancing", .hash = 0x0FB776E242AC4A58, .pose = {.gaze_x = 2}, .mood = 2},
    {.name = "trail", .hash = 0x67928306F7579806, .pose = {.x = 2, .motion_x = 1, .motion_y = -1}},
    {.name = "trail back", .hash = 0x23C8C8DF1B5F593A, .pose = {.motion_x = -1, .motion_y = 1}},
    {.name = "fade 1", .hash = 0xF5979FF009EC13B7,
     .pose = {.frame = 3, .fade_frame = 40, .fade_level = 1}},
    {.name = "fade 3", .hash = 0xD0105980903FF9AD,
     .pose = {.frame = 3, .fade_frame = 40, .fade_level = 3}},
    {.name = "mirrored", .hash = 0xFBA1526B776E24BE, .pose = {.frame = 7, .mirrored = 1}},
    {.name = "mirrored worn", .hash = 0x46907E7E7D0D44A3, .pose = {.frame = 7, .mirrored = 1},
     .worn = 0x1},
    {.name = "dot", .hash = 0x47A798F1D0B6A7A4, .pose = {.anchor_x = 30, .anchor_y = 20}},
    {.name = "dot corner", .hash = 0x2291319F1282CF21, .pose = {.anchor_x = 63, .anchor_y = 95}},
    {.name = "mood 1", .hash = 0x860E32568D61464C, .pose = {.gaze_x = 2, .gaze_y = 1}, .mood = 1,
     .worn = 0x85, .status = 0x101},
    {.name = "mood 2", .hash = 0x3B22FB7B7A06D774, .pose = {.gaze_x = 2, .gaze_y = 1}, .mood = 2,
     .worn = 0x85, .status = 0x101},
    {.name = "mood 3", .hash = 0x5A18276EE1B90CD0, .pose = {.gaze_x = 2, .gaze_y = 1}, .mood = 3,
     .worn = 0x85, .status = 0x101},
    {.name = "mood 4", .hash = 0x32FFFDDD8B929F48, .pose = {.gaze_x = 2, .gaze_y = 1}, .mood = 4,
     .worn = 0x85, .status = 0x101},
    {.name = "mood 5", .hash = 0x3B22FB7B7A06D774, .pose = {.gaze_x = 2, .gaze_y = 1}, .mood = 5,
     .worn = 0x85, .status = 0x101},
    {.name = "mood 7", .hash = 0x0FB776E242AC4A58, .pose = {.gaze_x = 1}, .mood = 7, .worn = 0x85},
    {.name = "no outline", .hash = 0x838A6A7B34FE0998, .outline = false},
    {.name = "no shadow", .hash = 0xFEA33581896FC128, .picture_shadow = false},
    {.name = "no outline nor shadow", .hash = 0x54E63A4DBA6C19F4, .pose = {.y = 6},
     .outline = false, .picture_shadow = false},
    {.name = "hidden", .hash = 0x4B2FAA8520CD3174, .appear_level = 0},
    {.name = "appearing 3", .hash = 0xF4A36C24BFA72066, .appear_level = 3},
    {.name = "appearing 7", .hash = 0xFFC6940041D5B8E6, .appear_level = 7, .worn = 0x2},
    {.name = "glint 1", .hash = 0x9F18F33220D12F68, .glint_size = 1},
    {.name = "glints 2", .hash = 0xDDA191828366C62A, .glint_size = 2, .glint_count = 2},
    {.name = "glints 3", .hash = 0x5A8B93F2335C5E13, .glint_size = 3},
    {.name = "glints 4 of 5", .hash = 0xE0D2908611CCE6DB, .glint_size = 4, .glint_count = 5},
    {.name = "all worn", .hash = 0xCEF83191C25841AC, .worn = 0xFF},
    {.name = "worn odd", .hash = 0xBCAE73F478C9B332, .worn = 0x55},
    {.name = "worn even", .hash = 0x46F4B2D5F1906A92, .worn = 0xAA},
    {.name = "status low", .hash = 0x1FABA717B52A3CDE, .status = 0x3F},
    {.name = "status high", .hash = 0x231AC6BB24DE9941, .status = 0xFC0},
    {.name = "status asleep", .hash = 0xC65A2F070975FE2C, .pose = {.frame = 30}, .mood = 5,
     .status = 0xFFF},
    {.name = "umbrella", .hash = 0xBA1741E8099F6026, .outfit = kUmbrella},
    {.name = "umbrella windy", .hash = 0x17CFAC6392447F5D,
     .outfit = {.props = prop_bits({Prop::Umbrella, Prop::Windy})}, .since_ms = 300},
    {.name = "umbrella warm", .hash = 0x4A834987C45E7B0A,
     .outfit = {.props = prop_bits({Prop::Umbrella, Prop::Warm})}},
    {.name = "umbrella warm windy", .hash = 0x879343548CC64B4D,
     .outfit = {.props = prop_bits({Prop::Umbrella, Prop::Warm, Prop::Windy})}},
    {.name = "warm", .hash = 0xE064BB086E0C2BE1, .worn = 0xFF,
     .outfit = {.props = prop_bits({Prop::Warm})}},
    {.name = "windy", .hash = 0x1041914C2AE93EF4, .outfit = {.props = prop_bits({Prop::Windy})},
     .since_ms = 100},
    {.name = "warm windy", .hash = 0x5FE5C919EDF3A07A, .outfit = kWarmWindy, .since_ms = 500},
    {.name = "sunglasses sweat", .hash = 0xCB296E11D4093379, .worn = 0x4,
     .outfit = {.props = prop_bits({Prop::Sunglasses, Prop::Sweat})}},
    {.name = "focus", .hash = 0xF1C1C9CFCAF5BA04, .outfit = {.props = prop_bits({Prop::Focus})}},
    {.name = "listening", .hash = 0x2AFC7923DD830A74,
     .outfit = {.props = prop_bits({Prop::Listening})}, .since_ms = 700},
    {.name = "music", .hash = 0x1DAC119952EC3170, .outfit = {.props = prop_bits({Prop::Music})}},
    {.name = "warm music", .hash = 0x55ECEA078C5D1003,
     .outfit = {.props = prop_bits({Prop::Warm, Prop::Music})}},
    {.name = "fireworks rising", .hash = 0xDF916D92F3772EB6, .burst = Burst::Fireworks,
     .since_ms = 200},
    {.name = "fireworks bursting", .hash = 0xE7C2EBA15F2672D0, .burst = Burst::Fireworks,
     .since_ms = 700},
    {.name = "fireworks full", .hash = 0x867A94DEC9E261AD, .burst = Burst::Fireworks,
     .since_ms = 1600},
    {.name = "fireworks late", .hash = 0xEB20E3F4E305CD16, .burst = Burst::Fireworks,
     .since_ms = 3300},
    {.name = "fireworks over", .hash = 0x0FB776E242AC4A58, .burst = Burst::Fireworks,
     .since_ms = 4300},
    {.name = "fireworks far", .hash = 0x79223ECAD1742179, .pose = {.x = 20},
     .burst = Burst::Fireworks, .since_ms = 1900},
    {.name = "confetti early", .hash = 0xB2D27ED1FDDE15B4, .burst = Burst::Confetti,
     .since_ms = 600},
    {.name = "confetti late", .hash = 0x1225EAB7E1F4B248, .burst = Burst::Confetti,
     .since_ms = 2500},
    {.name = "everything", .hash = 0x90CC6FD4A2CEDBC0,
     .pose = {.frame = 9, .x = 2, .y = -3, .squash = 1, .gaze_x = 1, .motion_x = 1,
              .anchor_x = 40, .anchor_y = 30},
     .mood = 1, .appear_level = 6, .glint_size = 3, .worn = 0x85, .status = 0x10,
     .outfit = kUmbrella, .burst = Burst::Confetti, .since_ms = 900},
    {.name = "opaque plain", .hash = 0x76B67336A9260B04, .opaque = true},
    {.name = "opaque stars", .hash = 0x3F961FDFA18CBB74, .opaque = true, .since_ms = 2800},
    {.name = "opaque rain 1", .hash = 0xF7DD4CA67E10591C, .opaque = true,
     .outfit = {.rain_level = 1}},
    {.name = "opaque rain 3 windy", .hash = 0x4C38CA875079E9A2, .opaque = true,
     .outfit = {.rain_level = 3, .wind_level = 1}, .since_ms = 500},
    {.name = "opaque rain storm", .hash = 0x90F9D3758DD8FCB6, .opaque = true,
     .outfit = {.rain_level = 2, .wind_level = 2}, .since_ms = 1300},
    {.name = "opaque snow", .hash = 0x2F7BD4627158115A, .opaque = true,
     .outfit = {.snow_level = 2}, .since_ms = 250},
    {.name = "opaque snow windy", .hash = 0x09086A2A58B6EC58, .opaque = true,
     .outfit = {.snow_level = 3, .wind_level = 2}, .since_ms = 900},
    {.name = "opaque fog", .hash = 0xF4444B0C10F0BEAC, .opaque = true, .outfit = {.fog = 1},
     .since_ms = 1200},
    {.name = "opaque leaves", .hash = 0xD789F28A391E914D, .opaque = true,
     .outfit = {.dry_wind = 1, .wind_level = 2}, .since_ms = 300},
    {.name = "opaque thunder flash", .hash = 0xDCA0EFAC979447B0, .opaque = true,
     .outfit = {.thunder = 1}, .since_ms = 1240},
    {.name = "opaque thunder dark", .hash = 0xEC5A0BCF39E10050, .opaque = true,
     .outfit = {.thunder = 1}, .since_ms = 1320},
    {.name = "opaque fireworks", .hash = 0xA48B5BEA3238CBFE, .opaque = true,
     .burst = Burst::Fireworks, .since_ms = 1300},
    {.name = "opaque confetti", .hash = 0x39C289ED9AB94DED, .pose = {.x = -4, .squash = -1},
     .opaque = true, .worn = 0x85, .burst = Burst::Confetti, .since_ms = 1500},
};

// Results of every_frame_hash for the two modes. They depend on the art, the number of frames and
// the pose formulas in that function, so a change to any of these calls for new values.
constexpr uint64_t kEveryFrameAlpha = 0x48E25ADC36B99363;
constexpr uint64_t kEveryFrameOpaque = 0x130BB5DE663CEF87;

TEST(CharacterRendererPictures, EveryCaseDrawsItsKnownPicture) {
  // EXPECT rather than ASSERT, so one run lists every row that differs.
  for (const Case& c : kCases) {
    const uint64_t got = picture_hash(c);
    // The message adds the row's name and the computed hash in hexadecimal, ready to be copied
    // into the table after a deliberate change.
    EXPECT_EQ(got, c.hash) << c.name << std::hex << ": 0x" << got;
  }
  // Alpha and opaque modes run on separate stages, so a change limited to one of them fails only
  // its own check.
  const uint64_t alpha = every_frame_hash(false);
  const uint64_t opaque = every_frame_hash(true);
  EXPECT_EQ(alpha, kEveryFrameAlpha) << std::hex << "0x" << alpha;
  EXPECT_EQ(opaque, kEveryFrameOpaque) << std::hex << "0x" << opaque;
}

}  // namespace
}  // namespace vormelind
