#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ghost_art {

inline constexpr int kW = 64;
inline constexpr int kH = 96;
inline constexpr int kAnchors = 7;
inline constexpr int8_t kNone = -128;
inline constexpr int8_t kHidden = -120;

enum class Eye : uint8_t { Open, Wide, Closed, Happy, Sleep, Squeeze, Roll, None };
enum class Mouth : uint8_t {
  None, Smile, SmallSmile, Grin, Open, O, SmallO, Pout, Flat, Wavy, Yawn, YawnBig,
  Tongue, Teeth, Whistle, Puffed, Smirk, Slack
};
enum class Brow : uint8_t { None, Angry, Worried, Raised };
enum class Hem : uint8_t { Idle, Lively, Limp, Tucked, Still, Flat, Trail, Flare };
enum class Tone : uint8_t { Normal, Faint, HalfFaint };
enum class Hand : uint8_t { Nub, Fist, Point, Horns, Thumb };

struct EyeState {
  Eye kind = Eye::Open;
  int lid = 0;        // rows of the white covered by the lid, from the top (0..8)
  int look_x = 0;     // drawn pupil offset, for looks the code does not glance
  int look_y = 0;
  bool big_glint = false;
  bool small_pupil = false;
};

struct Arm {
  double x = 0, y = 0;  // hand centre, body-local pixels
  double ex = -1, ey = -1;  // elbow, when the arm bends (ex < 0: straight)
  bool front = false;   // drawn over the body with an edge
  bool hidden = false;
  Hand hand = Hand::Nub;
  bool bold = false;    // a front arm with a 2-px shaded underside
};

enum class PropKind : uint8_t {
  Mug, Cigarette, Smoke, SmokeRing, Bubble, SnoreBubble, Zed, Note, Orb, Tomato, Puff,
  Breath, Anger, Censor, Sparkle, Tear, Sweat, Heart, Flake, Lighter, Star, Question,
  Watch, Steam, Exclaim, Shiver, BigMug, Firefly, Splat
};

struct Prop {
  PropKind kind;
  int x = 0, y = 0;  // frame pixels (after the body transform)
  int v = 0;         // size or variant
};

// Everything the painter needs to draw one frame of the ghost.
struct Pose {
  int bx = 0, by = 0;          // whole figure offset inside the frame
  double lean = 0;             // head shift against the hem, px
  double sx = 1, sy = 1;       // scale about the feet
  double rot = 0;              // degrees, about the body centre
  int head_dy = 0;             // dome top moves (squashed/tall head)
  int half_width = 18;
  int face_x = 0, face_y = 0;
  EyeState eye_l, eye_r;
  Mouth mouth = Mouth::Smile;
  int mouth_x = 0, mouth_y = 0;
  Brow brow = Brow::None;
  int blush = 0;               // 0 none, 1 light, 2 glowing, 3 angry flush, 4 cold cheeks
  bool bags = false;
  Arm arm_l{12, 60}, arm_r{51, 60};
  Hem hem = Hem::Idle;
  int hem_phase = 0;
  int hem_lean = 0;
  bool back = false;           // seen from behind: no face
  int turn = 0;                // -1 / +1: three-quarter view
  Tone tone = Tone::Normal;
  // Alpha of the body as the indexed art can show it: 0 solid; 1, 2, 3 keep
  // 3/4, 1/2, 1/4 of the body in faint tones; 4 keeps only its rim. Eyes,
  // mouth and brows stay.
  int see_through = 0;
  // Frame column from which everything dissolves toward the right, two
  // columns per step (-1: none): a ghost coming through the picture's side.
  int dissolve_from_x = -1;
  bool hide_anchors = false;   // the pose cannot carry parts
  std::vector<Prop> props;

  void eyes(Eye k, int lid = 0) {
    eye_l.kind = eye_r.kind = k;
    eye_l.lid = eye_r.lid = lid;
  }
  void look(int x, int y) {
    eye_l.look_x = eye_r.look_x = x;
    eye_l.look_y = eye_r.look_y = y;
  }
  void hands(double lx, double ly, double rx, double ry) {
    arm_l.x = lx; arm_l.y = ly; arm_r.x = rx; arm_r.y = ry;
  }
  void prop(PropKind k, int x, int y, int v = 0) { props.push_back({k, x, y, v}); }
};

// Cue bytes of one clip slot.
struct Cue {
  int8_t dx = 0, dy = 0, squash = 0, gx = 0, gy = 0;
  int8_t ax = kNone, ay = kNone;
  uint8_t sound = 0;
};

struct Slot {
  Pose pose;
  Cue cue;
};

struct AnchorXY {
  int8_t x = kNone, y = kNone;
};
using Anchors = std::array<AnchorXY, kAnchors>;

}  // namespace ghost_art
