#pragma once

#include <cstdint>
#include <span>

#include "character/sound/babble_voice.h"

// The compiled-in, read-only description of a character. Lists are spans, so
// a list's length is its table's. Clip numbers are indices into the clip
// table unless a field says "1-based" (0 = none, n = clip n - 1). Every
// consumer checks clip numbers against the clip count before use.
namespace vormelind {

struct OverlayState;
struct DayStats;

inline constexpr int kMoodCount = 6;
inline constexpr uint8_t kAnyMood = 255;        // MoodTransition wildcard
inline constexpr int8_t kNoAnchor = -128;       // FrameCue / AnchorPoint: none
inline constexpr int8_t kHiddenAnchor = -120;   // per-frame anchor outside the picture
inline constexpr uint16_t kNoStepClip = 0xFFFF;  // AdultSceneDef step without a clip

// A German and an English list of lines; the App picks by language.
struct LinePair {
  std::span<const char* const> de{};
  std::span<const char* const> en{};
};

struct U16Range {
  uint16_t min = 0;
  uint16_t max = 0;
};

struct U8Range {
  uint8_t min = 0;
  uint8_t max = 0;
};

// One cue per frame of a clip that has cues.
struct FrameCue {
  int8_t dx = 0;
  int8_t dy = 0;
  int8_t squash = 0;
  int8_t gaze_dx = 0;
  int8_t gaze_dy = 0;
  int8_t anchor_x = kNoAnchor;
  int8_t anchor_y = kNoAnchor;
  uint8_t sound = 0;  // SoundId requested when playback passes the frame
};

struct ClipDef {
  std::span<const uint16_t> frames{};  // frame ids in playing order
  uint8_t fps = 0;
  uint8_t loop = 0;
  const FrameCue* cues = nullptr;  // one per frame, or none
  uint8_t sound = 0;               // SoundId requested when the clip starts
  uint8_t bare_only = 0;           // bit 0: rules pick it only while nothing is drawn on
};

inline constexpr uint8_t kBareOnly = 0x01;

struct IdleSlot {
  uint16_t clip = 0;
  uint16_t min_ms = 0;
  uint16_t max_ms = 0;
  uint8_t chain_percent = 0;
};

struct ClipRule {
  uint16_t clip = 0;
  uint8_t weight = 0;
  int8_t hour_from = -1;  // window [from, to), wrapping; either negative: any hour
  int8_t hour_to = -1;
  int8_t boost_from = -1;  // x3 inside; from negative: none; to negative: always
  int8_t boost_to = -1;
  uint8_t adult_scene = 0;  // 1..16 needs mask bit n - 1; above 16 never chosen
  uint16_t need_a = 0;      // Prop bits (situation set A)
  uint16_t deny_a = 0;
  uint16_t need_b = 0;  // situation set B
  uint16_t deny_b = 0;
  uint16_t months = 0;  // bit m - 1 for month m; 0 any
  uint16_t any_c = 0;   // at least one of these in set C; 0 no test
  uint8_t min_level = 0;
  uint16_t idle_min = 0;  // minutes
  uint16_t idle_max = 0;
  uint16_t cooldown = 0;  // minutes
  uint8_t repeats_min = 0;
  uint8_t repeats_max = 0;
  uint8_t mirror = 0;
};

struct MoodRow {
  uint16_t base_clip = 0;
  std::span<const IdleSlot> idle_slots{};  // at most 8 used
  std::span<const int8_t> bob{};
  uint8_t bob_rate = 0;  // steps per second
  int8_t dx = 0;
  int8_t dy = 0;
  LinePair lines{};
  std::span<const ClipRule> rules{};  // at most 64 used
  U16Range short_pause{};    // seconds; min 0 means 30
  uint8_t avoid_last = 0;  // at most 4
  U8Range burst{};           // min 0 means 1; max 0: no bursts
  U16Range long_pause{};     // seconds
  U16Range long_pause_b0{};  // seconds, while set B bit 0 (used when max is non-zero)
  uint16_t long_stay = 0;  // seconds; 0 off
  uint8_t long_stay_percent = 0;  // 0 means 100
  uint8_t rule_scale = 0;
  uint8_t forget_recent = 0;
};

struct EyeRect {
  uint8_t x = 0;
  uint8_t y = 0;
  uint8_t w = 0;
  uint8_t h = 0;
};

struct BytePair {
  uint8_t first = 0;
  uint8_t second = 0;
};

struct MoodTransition {
  uint8_t from = kAnyMood;
  uint8_t to = kAnyMood;
  uint16_t clip = 0;
};

// The App reads a sound byte from a zone; it shares 16 bits with a spare byte.
struct TouchZone {
  uint8_t kind = 0;
  uint8_t x = 0;
  uint8_t y = 0;
  uint8_t w = 0;
  uint8_t h = 0;
  uint16_t clip = 0;  // 1-based; 0 hops instead
  uint8_t sound = 0;
  uint8_t spare = 0;
};

struct CharacterTraits {
  int8_t gaze_x = 0;
  int8_t gaze_y = 0;
  uint8_t glance_moods = 0;
  std::span<const EyeRect> eyes{};
  std::span<const uint8_t> pupil_indices{};
  uint8_t eye_white = 0;
  std::span<const uint8_t> squash_rows{};
  std::span<const BytePair> squash_columns{};
  uint8_t squash_max = 0;
  int8_t motion_trail = -1;
  uint16_t dot_colour = 0;
  std::span<const MoodTransition> transitions{};
  std::span<const TouchZone> touch_zones{};
  uint16_t pestered_clip = 0;  // 1-based
  uint16_t fed_up_clip = 0;    // 1-based
  uint16_t attention_clip = 0;  // 1-based
  std::span<const uint16_t> showoff_clips{};
  const LinePair* trait_lines = nullptr;  // twelve slots
  U16Range glance_pause{};  // ms
  U16Range glance_hold{};   // ms
  uint8_t bob_jitter = 0;  // percent, 1..99
  U16Range pulse_pause{};    // seconds
  U16Range lean_pause{};     // seconds
  uint8_t pulse_moods = 0;
  const uint8_t* hour_activity = nullptr;  // 24 percentages
  uint16_t bored_after = 0;  // minutes
  uint8_t bored_percent = 0;
  uint8_t favourite_boost = 0;
  uint16_t ears_clip = 0;  // 1-based
};

inline constexpr int kTraitLineSlots = 12;

struct AdultSceneDef {
  uint16_t clip = 0;        // 1-based
  uint16_t sulky_clip = 0;  // 1-based
  std::span<const uint16_t> steps{};  // clip numbers, kNoStepClip = none
  uint16_t hold_s = 0;
  uint16_t line_delay_ms = 0;
  LinePair lines{};
};

// A picture of palette indices, coded per its table (raw or run-length).
// data_size is the number of coded bytes behind data.
struct SpritePicture {
  uint8_t width = 0;
  uint8_t height = 0;
  const uint8_t* data = nullptr;
  uint32_t data_size = 0;
};

struct DreamPuff {
  uint16_t picture = 0;
  int16_t x = 0;
  int16_t y = 0;
};

struct DreamScene {
  const char* name = nullptr;
  uint8_t topic = 0;  // DreamTopic
  uint8_t base_weight = 0;
  uint8_t fps = 0;
  std::span<const uint16_t> frames{};  // indices into the set's pictures
  int8_t cover_x = 0;  // inside the scene window
  int8_t cover_y = 0;
  uint8_t cover_size = 0;  // 0: no cover
  LinePair lines{};
};

struct DreamSet {
  uint8_t scale = 0;
  std::span<const uint16_t> palette{};
  std::span<const SpritePicture> pictures{};  // run-length coded
  uint16_t cloud_picture = 0;
  int16_t cloud_x = 0;
  int16_t cloud_y = 0;
  int16_t content_x = 0;  // scene window offset inside the cloud
  int16_t content_y = 0;
  uint8_t key_index = 0;
  std::span<const DreamPuff> puffs{};
  uint16_t smile_clip = 0;   // 1-based
  uint16_t mumble_clip = 0;  // 1-based
  std::span<const DreamScene> scenes{};

  // Index of the first scene named exactly so, or -1.
  int find(const char* name) const;
  // A scene drawn by weight, avoiding `last` when another has weight; -1 when none has.
  int pick(const DayStats& stats, bool adult, int last, uint32_t random) const;
};

struct AnchorPoint {
  int8_t x = kNoAnchor;
  int8_t y = kNoAnchor;
};

struct PartAnchor {
  AnchorPoint base{};                   // default position
  AnchorPoint per_mood[kMoodCount]{};   // x -128: the default applies
  const AnchorPoint* per_frame = nullptr;  // one per frame of the definition, or none
};

struct PartPlacement {
  uint16_t need_props = 0;  // Prop mask, all set
  uint16_t deny_props = 0;  // Prop mask, none set
  uint8_t mood_mask = 0;
  uint8_t anchor = 0;
  uint8_t front = 0;  // 0 before the body, else after it
  uint8_t fps = 0;    // 0 shows the first image only
  int8_t pivot_x = 0;
  int8_t pivot_y = 0;
  std::span<const uint16_t> images{};  // part image indices
  const char* accessory = nullptr;  // accessory name or none
  uint8_t slots = 0;                // AccessorySlot bits
  uint16_t status_bits = 0;         // 0 no condition, else one of these
};

struct GradientStop {
  int16_t row = 0;
  uint16_t colour = 0;
};

struct ShadowEllipse {
  int16_t cx = 0;
  int16_t cy = 0;
  uint8_t rx = 0;
  uint8_t ry = 0;
  uint16_t colour = 0;
};

struct SparklePoint {
  int8_t x = 0;
  int8_t y = 0;
};

// 0xRRGGBB colours of the App's bubble and pages.
struct ThemeColours {
  uint32_t accent = 0;
  uint32_t text = 0;
  uint32_t text_dim = 0;
  uint32_t panel = 0;
  uint32_t bubble = 0;
  uint32_t bubble_text = 0;
  uint32_t bubble_border = 0;
};

inline constexpr int kFocusLineCount = 5;
inline constexpr int kAssistantLineCount = 12;

struct CharacterDef {
  const char* id = nullptr;
  const char* name_de = nullptr;
  const char* name_en = nullptr;
  const char* description_de = nullptr;
  const char* description_en = nullptr;
  uint8_t width = 0;
  uint8_t height = 0;
  uint8_t display_scale = 0;
  uint8_t frame_bits = 0;
  std::span<const uint16_t> palette{};  // frame palette, RGB565
  std::span<const uint8_t* const> frames{};  // coded per frames_rle / frame_bits
  std::span<const uint16_t> frame_sizes{};   // coded bytes of each frame, or none
  std::span<const ClipDef> clips{};
  const MoodRow* moods = nullptr;  // kMoodCount rows in Mood order
  LinePair touch_lines{};
  std::span<const GradientStop> gradient{};
  std::span<const ShadowEllipse> shadows{};
  std::span<const SparklePoint> sparkles{};
  uint16_t sparkle_dim = 0;
  uint16_t sparkle_bright = 0;
  uint16_t twinkle_period_ms = 0;
  ThemeColours theme{};
  uint32_t assistant_waiting_colour = 0;  // 0xRRGGBB
  uint32_t assistant_highlight_colour = 0;
  uint8_t layer_bits = 0;
  std::span<const uint16_t> part_palette{};
  std::span<const SpritePicture> part_images{};  // raw at layer_bits
  std::span<const PartAnchor> anchors{};
  std::span<const PartPlacement> placements{};
  uint16_t startle_clip = 0;  // 1-based
  const LinePair* focus_lines = nullptr;  // kFocusLineCount
  BabbleVoice babble_voice{};
  const LinePair* assistant_lines = nullptr;  // kAssistantLineCount
  LinePair reminder_soon_lines{};
  LinePair reminder_now_lines{};
  LinePair music_start_lines{};
  LinePair music_liked_lines{};
  uint8_t frames_rle = 0;
  const CharacterTraits* traits = nullptr;
  const AdultSceneDef* adult_scenes = nullptr;  // kAdultSceneCount
  const DreamSet* dreams = nullptr;
};

}  // namespace vormelind
