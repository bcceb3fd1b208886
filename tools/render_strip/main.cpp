// render_strip: draws every frame of one clip of the built-in character side
// by side into a PNG, so that a person can look at the renderer's output.
//
//   render_strip [--clip N] [--mood NAME] [--scale N] [--step MS] [--count N]
//                [--worn ID,ID] [--props WORD,WORD] [--status BITS]
//                [--confetti] [--fireworks] [--appear LEVEL] [--glints SIZE]
//                [--opaque] OUT.png
//
// Each frame takes its pose from the clip's cue (offset, squash, gaze, dot);
// picture i shows clip frame i mod length at time i x step (the clip's own
// rate unless --step); --count sets the number of pictures (default: the
// clip's length, at most 48).
// Confetti and fireworks start at time 0. Alpha mode writes transparent
// surroundings; --opaque draws the definition's background and weather.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "character/drawing/character_renderer.h"
#include "character/ghost/ghost_character.h"
#include "character/motion/anim_pose.h"
#include "core/accessory.h"
#include "core/mood_words.h"
#include "core/prop_words.h"
#include "platform/png_writer.h"

namespace {

using namespace vormelind;

// Zero in step_ms or count means that main takes the value from the clip. The options cannot set
// that zero themselves, because both ranges start at 1.
struct Args {
  int clip = 0;
  uint8_t mood = 0;
  int scale = 3;
  int step_ms = 0;
  int count = 0;
  uint32_t worn = 0;
  WeatherOutfit outfit{};
  uint16_t status = 0;
  bool confetti = false;
  bool fireworks = false;
  int appear = CharacterRenderer::kFullyShown;
  int glints = 0;
  bool opaque = false;
  const char* path = nullptr;
};

int usage() {
  std::fprintf(stderr,
               "usage: render_strip [--clip N] [--mood NAME] [--scale N] [--step MS] [--count N]\n"
               "                    [--worn ID,ID] [--props WORD,WORD] [--status BITS]\n"
               "                    [--confetti] [--fireworks] [--appear LEVEL] [--glints SIZE]\n"
               "                    [--opaque] OUT.png\n"
               "props: a Prop word, or rain=N, snow=N, wind=N, fog, thunder, leaves\n");
  return 2;
}

// Base 0 lets strtol read decimal, hexadecimal and octal, so 0x10 gives 16 and 010 gives 8. The
// number must fill the whole text, and out keeps its old value on failure.
bool parse_int(const char* text, int min, int max, int& out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 0);
  if (end == text || *end != '\0' || value < min || value > max) return false;
  out = static_cast<int>(value);
  return true;
}

// Empty pieces are kept: "a,,b" gives three parts and an empty text gives one, so the callers look
// up an empty word like any other.
std::vector<std::string> split(const char* text) {
  std::vector<std::string> parts;
  std::string current;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == ',') {
      parts.push_back(current);
      current.clear();
    } else {
      current += *c;
    }
  }
  // The last piece has no comma behind it to trigger the push in the loop.
  parts.push_back(current);
  return parts;
}

bool parse_worn(const char* text, uint32_t& worn) {
  for (const std::string& id : split(text)) {
    const int32_t index = accessory_index(id.c_str());
    if (index < 0) {
      std::fprintf(stderr, "render_strip: unknown accessory \"%s\"\n", id.c_str());
      return false;
    }
    // Index 3 sets bit 3, value 8. Bits are added to those already there, so a repeated id changes
    // nothing and a second --worn extends the first.
    worn |= 1u << index;
  }
  return true;
}

bool parse_level(const std::string& word, const char* name, uint8_t& level) {
  const std::string prefix = std::string(name) + "=";
  // rfind limited to position 0 is a prefix test: "rain=2" passes for the name rain and leaves "2"
  // to parse.
  if (word.rfind(prefix, 0) != 0) return false;
  int value = 0;
  if (!parse_int(word.c_str() + prefix.size(), 0, 3, value)) return false;
  level = static_cast<uint8_t>(value);
  return true;
}

bool parse_prop_word(const std::string& word, WeatherOutfit& outfit) {
  for (uint32_t bit = 0; bit < 16; ++bit) {
    // Bits without a word have an empty name; the first test keeps an empty input word from
    // matching one of them.
    if (*prop_name(bit) != '\0' && word == prop_name(bit)) {
      outfit.props |= static_cast<uint16_t>(1u << bit);
      return true;
    }
  }
  // The comma operator stores the level first and then returns true.
  if (word == "fog") return outfit.fog = 1, true;
  if (word == "thunder") return outfit.thunder = 1, true;
  if (word == "leaves") return outfit.dry_wind = 1, true;
  // A level outside 0..3, such as rain=4, fails all three calls, so parse_props reports the word
  // as unknown.
  return parse_level(word, "rain", outfit.rain_level) ||
         parse_level(word, "snow", outfit.snow_level) ||
         parse_level(word, "wind", outfit.wind_level);
}

bool parse_props(const char* text, WeatherOutfit& outfit) {
  for (const std::string& word : split(text)) {
    if (!parse_prop_word(word, outfit)) {
      std::fprintf(stderr, "render_strip: unknown prop \"%s\"\n", word.c_str());
      return false;
    }
  }
  return true;
}

// Each option checks its own range here, and an option name that matches none returns false, which
// sends main to the usage text.
bool parse_value(const char* option, const char* value, Args& args) {
  int number = 0;
  if (std::strcmp(option, "--clip") == 0) return parse_int(value, 0, 65535, args.clip);
  if (std::strcmp(option, "--scale") == 0) return parse_int(value, 1, 16, args.scale);
  if (std::strcmp(option, "--step") == 0) return parse_int(value, 1, 60000, args.step_ms);
  if (std::strcmp(option, "--count") == 0) return parse_int(value, 1, 512, args.count);
  if (std::strcmp(option, "--appear") == 0) return parse_int(value, 0, 8, args.appear);
  if (std::strcmp(option, "--glints") == 0) return parse_int(value, 0, 4, args.glints);
  if (std::strcmp(option, "--worn") == 0) return parse_worn(value, args.worn);
  if (std::strcmp(option, "--props") == 0) return parse_props(value, args.outfit);
  if (std::strcmp(option, "--status") == 0) {
    // parse_int writes to an int, so the 16-bit status goes through a local whose range is checked
    // before the cast.
    if (!parse_int(value, 0, 0xFFFF, number)) return false;
    args.status = static_cast<uint16_t>(number);
    return true;
  }
  if (std::strcmp(option, "--mood") == 0) {
    Mood mood = Mood::Awake;
    if (!parse_mood(value, &mood)) return false;
    args.mood = static_cast<uint8_t>(mood);
    return true;
  }
  return false;
}

// The three flags are tested before the general "--" branch, because that branch takes the next
// argument as a value.
bool parse_args(int argc, char** argv, Args& args) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--confetti") == 0) {
      args.confetti = true;
    } else if (std::strcmp(a, "--fireworks") == 0) {
      args.fireworks = true;
    } else if (std::strcmp(a, "--opaque") == 0) {
      args.opaque = true;
    } else if (std::strncmp(a, "--", 2) == 0) {
      // On success the value is skipped below, so it is not read again as an option or as the
      // path.
      if (i + 1 >= argc || !parse_value(a, argv[i + 1], args)) return false;
      ++i;
    } else if (args.path == nullptr) {
      args.path = a;
    } else {
      return false;
    }
  }
  return args.path != nullptr;
}

// The index must lie within clip.frames; main wraps it before the call. A clip without cues gives
// a pose with only the frame set, and the other fields keep their initial values.
AnimPose pose_of(const ClipDef& clip, int index) {
  AnimPose pose{};
  pose.frame = clip.frames[index];
  if (clip.cues == nullptr) return pose;
  const FrameCue& cue = clip.cues[index];
  pose.x = cue.dx;
  pose.y = cue.dy;
  pose.squash = cue.squash;
  pose.gaze_x = cue.gaze_dx;
  pose.gaze_y = cue.gaze_dy;
  pose.anchor_x = cue.anchor_x;
  pose.anchor_y = cue.anchor_y;
  return pose;
}

// Scales a field of the given width to 0..255 with its maximum mapped to 255: a five-bit 16 gives
// 16 * 255 / 31 = 131.
uint8_t channel(uint16_t colour, int shift, int bits) {
  const int value = (colour >> shift) & ((1 << bits) - 1);
  return static_cast<uint8_t>(value * 255 / ((1 << bits) - 1));
}

// Copies the renderer's picture, enlarged, into column `slot` of the strip.
void paste(const CharacterRenderer& r, int slot, int scale, int strip_width,
           std::vector<uint32_t>& strip) {
  for (int y = 0; y < r.height() * scale; ++y) {
    for (int x = 0; x < r.width() * scale; ++x) {
      // Integer division repeats each source pixel: at scale 3, x from 3 to 5 reads source column
      // 1.
      const int p = x / scale + (y / scale) * r.width();
      const uint16_t c = r.colour()[p];
      const uint32_t a = r.alpha_mode() ? r.alpha()[p] : 255u;
      // The slot moves the target right by whole enlarged pictures, and y steps by the width of
      // the full strip. The 5-6-5 colour is spread into eight-bit channels below the alpha byte.
      strip[slot * r.width() * scale + x + static_cast<std::size_t>(y) * strip_width] =
          a << 24 | uint32_t{channel(c, 11, 5)} << 16 | uint32_t{channel(c, 5, 6)} << 8 |
          channel(c, 0, 5);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!parse_args(argc, argv, args)) return usage();
  const CharacterDef& def = kGhostCharacter;
  // The parser accepts clip numbers up to 65535, so the real limit is tested here, before the clip
  // is looked up.
  if (args.clip >= std::ssize(def.clips)) {
    std::fprintf(stderr, "render_strip: clip %d out of range (0..%d)\n", args.clip,
                 static_cast<int>(def.clips.size()) - 1);
    return 2;
  }
  const ClipDef& clip = def.clips[args.clip];
  constexpr int kDefaultMaxPictures = 48;
  const int clip_frames = static_cast<int>(clip.frames.size());
  // A count given by the user may exceed the clip's length, since the drawing loop wraps; only the
  // default is capped at 48.
  const int frames = args.count > 0 ? args.count : std::min(clip_frames, kDefaultMaxPictures);
  // An empty clip has to stop here, because i % clip_frames below would divide by zero.
  if (clip_frames == 0) {
    std::fprintf(stderr, "render_strip: clip %d has no frames\n", args.clip);
    return 2;
  }
  // A clip at 12 fps gives 1000 / 12 = 83 ms, and one without a positive rate falls back to 10
  // fps, or 100 ms.
  const int step_ms = args.step_ms > 0 ? args.step_ms : 1000 / (clip.fps > 0 ? clip.fps : 10);
  CharacterRenderer r;
  r.bind(&def);
  r.set_alpha_mode(!args.opaque);
  r.set_picture_shadow(args.opaque);
  r.set_worn(args.worn);
  r.set_props(args.outfit, 0);
  r.set_status_bits(args.status);
  r.set_appear_level(args.appear);
  r.set_glints(args.glints, 3);
  if (args.confetti) r.start_confetti(0);
  if (args.fireworks) r.start_fireworks(0);
  const int strip_width = r.width() * args.scale * frames;
  const int strip_height = r.height() * args.scale;
  // Widening the first factor makes the product a size_t, which an int might not hold for a long
  // strip.
  std::vector<uint32_t> strip(static_cast<std::size_t>(strip_width) * strip_height, 0);
  for (int i = 0; i < frames; ++i) {
    // One renderer draws the whole strip, with time rising by step_ms, so each picture is pasted
    // before the next render call.
    r.render(pose_of(clip, i % clip_frames), args.mood, static_cast<uint32_t>(i * step_ms));
    paste(r, i, args.scale, strip_width, strip);
  }
  if (!sim::write_png_argb8888_file(args.path, strip, strip_width, strip_height)) {
    std::fprintf(stderr, "render_strip: cannot write %s\n", args.path);
    return 1;
  }
  std::printf("render_strip: clip %d, %d frames, %d ms apart -> %s\n", args.clip, frames, step_ms,
              args.path);
  return 0;
}
