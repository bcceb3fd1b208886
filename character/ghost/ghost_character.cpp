// The built-in ghost "tavik" (shown as Quillop), put together from its tables.
#include "character/ghost/ghost_character.h"

#include "character/ghost/ghost_art.h"
#include "character/ghost/ghost_lines.h"
#include "character/ghost/ghost_tables.h"

namespace vormelind {
namespace {

using namespace ghost;

// Fills one constant record with the backdrop, names, theme colours and references to tables built
// elsewhere: art, clips, moods, spoken lines and dreams. The record does not own those tables, so
// they need static storage. The line pairs from ghost_lines.h are constants, while moods, focus
// lines and assistant lines go in as bare pointers that carry no length; a reader must know their
// counts.
constexpr GradientStop kGradient[] = {{0, 0x1085}, {44, 0x10C8}, {84, 0x212B}};
// Centred on x 32, the middle of the 64 pixel wide frame, in the colour of the gradient's middle
// stop.
constexpr ShadowEllipse kShadows[] = {{32, 88, 14, 3, 0x10C8}};
constexpr SparklePoint kSparkles[] = {{5, 22}, {58, 18}, {10, 41}, {55, 47},
                                      {3, 63}, {60, 70}, {20, 30}, {44, 23}};

}  // namespace

// Designators must follow the member order of CharacterDef or this does not compile. Palette
// indices take 8 bits because 58 frame colours and 54 part colours exceed the 16 that 4 bits can
// number. frames_rle must agree with how kFrameData is coded.
const CharacterDef kGhostCharacter{
    .id = "tavik",
    .name_de = "Quillop",
    .name_en = "Quillop",
    .description_de = "Ein kleiner Pixel-Geist. Neugierig, etwas schreckhaft und schnell eingeschnappt.",
    .description_en = "A small pixel ghost. Curious, a little jumpy and quick to sulk.",
    .width = 64,
    .height = 96,
    .display_scale = 5,
    .frame_bits = 8,
    .palette = kFramePalette,
    .frames = kFrameData,
    .frame_sizes = kFrameDataSize,
    .clips = kClips,
    .moods = kMoods.data(),
    .touch_lines = kTouchLines,
    .gradient = kGradient,
    .shadows = kShadows,
    .sparkles = kSparkles,
    .sparkle_dim = 0x31CF,
    .sparkle_bright = 0xB5FE,
    .twinkle_period_ms = 1400,
    .theme = {.accent = 0xFFC85A, .text = 0xE9EDFF, .text_dim = 0xB3BDF0, .panel = 0x22265A,
              .bubble = 0xE9EDFF, .bubble_text = 0x1B1338, .bubble_border = 0x34397A},
    .assistant_waiting_colour = 0xFF6F8E,
    .assistant_highlight_colour = 0xFFF2BD,
    .layer_bits = 8,
    .part_palette = kPartPalette,
    .part_images = kPartImages,
    .anchors = kAnchors,
    .placements = kPlacements,
    .startle_clip = 0,
    .focus_lines = kFocusLines.data(),
    .babble_voice = {.base_hz = 640, .waveform = 2, .tempo = 110, .variation = 40, .vibrato = 25,
                     .trill = 0},
    .assistant_lines = kAssistantLines.data(),
    .reminder_soon_lines = kReminderSoonLines,
    .reminder_now_lines = kReminderNowLines,
    .music_start_lines = kMusicStartLines,
    .music_liked_lines = kMusicLikedLines,
    .frames_rle = 1,
    .traits = &kTraits,
    .adult_scenes = kAdultScenes.data(),
    .dreams = &kDreams,
};

}  // namespace vormelind
