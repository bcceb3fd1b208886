// The ghost's dream set: the cloud, its puffs and thirteen scenes.
#include "character/ghost/ghost_art.h"
#include "character/ghost/ghost_tables.h"

namespace vormelind::ghost {
namespace {

// Ties together what a dream needs: a cloud with a trail of puffs, a few pictures per scene, and
// the sentences that tell of the dream in German and English. A scene holds picture numbers and
// not pixels; they index kDreamPictures, which kDreams passes on together with the palette and the
// layout. The scenes refer to the frame and text arrays here without copying them, so those arrays
// must stay at namespace scope. The puffs grow from 5 x 4 to 9 x 8 pixels while their positions
// move from (44, 58) to (33, 45).
constexpr DreamPuff kPuffs[] = {{1, 44, 58}, {2, 39, 52}, {3, 33, 45}};

// Scene pictures start at 4 because 0 is the cloud and 1 to 3 are the puffs. Twelve scenes with
// four pictures and one with two make 50, which fills 4 to 53 exactly; a picture added in the
// middle shifts the numbers of the scenes after it.
constexpr uint16_t kMusicFrames[] = {4, 5, 6, 7};
constexpr uint16_t kRainFrames[] = {8, 9, 10, 11};
constexpr uint16_t kSnowFrames[] = {12, 13, 14, 15};
constexpr uint16_t kSunFrames[] = {16, 17, 18, 19};
constexpr uint16_t kClaudeFrames[] = {20, 21, 22, 23};
// The one scene with two pictures: at 2 fps a round takes one second, against two seconds for a
// scene with four.
constexpr uint16_t kTestsRedFrames[] = {24, 25};
constexpr uint16_t kPomodoroFrames[] = {26, 27, 28, 29};
constexpr uint16_t kCalendarFrames[] = {30, 31, 32, 33};
constexpr uint16_t kPettingFrames[] = {34, 35, 36, 37};
constexpr uint16_t kFlyingFrames[] = {38, 39, 40, 41};
constexpr uint16_t kStarsFrames[] = {42, 43, 44, 45};
constexpr uint16_t kSheepFrames[] = {46, 47, 48, 49};
constexpr uint16_t kCoffeeFrames[] = {50, 51, 52, 53};

// In each scene the German and English arrays have the same number of sentences, in the same
// order. Keep them paired when adding one.
constexpr const char* kMusicDe[] = {"Ich hab von deiner Musik geträumt …",
                                    "Im Traum lief dein Lied die ganze Zeit!"};
constexpr const char* kMusicEn[] = {"I dreamt of your music …", "Your song played all night in my dream!"};
constexpr const char* kRainDe[] = {"Ich hab vom Regen geträumt. Mein Schirm war ganz klein …"};
constexpr const char* kRainEn[] = {"I dreamt of the rain. My umbrella was tiny …"};
constexpr const char* kSnowDe[] = {"Ich hab geträumt, ich bau einen Schneegeist!"};
constexpr const char* kSnowEn[] = {"I dreamt I built a snow ghost!"};
constexpr const char* kSunDe[] = {"Ich hab von der Sonne geträumt. Ganz warm war's!"};
constexpr const char* kSunEn[] = {"I dreamt of the sun. So warm!"};
constexpr const char* kClaudeDe[] = {"Ich hab geträumt, alle Tests waren grün!",
                                     "Im Traum hab ich mit Claude programmiert. Lauter Häkchen!"};
constexpr const char* kClaudeEn[] = {"I dreamt all the tests were green!",
                                     "In my dream I coded with Claude. Ticks everywhere!"};
constexpr const char* kTestsRedDe[] = {"Ich hatte einen komischen Traum … lauter rote Tests!"};
constexpr const char* kTestsRedEn[] = {"I had a weird dream … red tests everywhere!"};
constexpr const char* kPomodoroDe[] = {"Ich hab von einer tanzenden Tomate geträumt!"};
constexpr const char* kPomodoroEn[] = {"I dreamt of a dancing tomato!"};
constexpr const char* kCalendarDe[] = {"Ich hab von deinen Terminen geträumt. Hast du alle geschafft?"};
constexpr const char* kCalendarEn[] = {"I dreamt of your appointments. Did you make them all?"};
constexpr const char* kPettingDe[] = {"Ich hab geträumt, du streichelst mich. Schön war's."};
constexpr const char* kPettingEn[] = {"I dreamt you were stroking me. It was lovely."};
constexpr const char* kFlyingDe[] = {"Ich bin heute Nacht über die Dächer geflogen!"};
constexpr const char* kFlyingEn[] = {"I flew over the rooftops last night!"};
constexpr const char* kStarsDe[] = {"Ich hab Sterne gezählt. Bei 37 bin ich eingeschlafen. Im Traum!"};
constexpr const char* kStarsEn[] = {"I counted stars. I fell asleep at 37. In my dream!"};
constexpr const char* kSheepDe[] = {"Ich hab Schafe gezählt. Die waren alle Geister!"};
constexpr const char* kSheepEn[] = {"I counted sheep. They were all ghosts!"};
constexpr const char* kCoffeeDe[] = {"Hab von Kaffee geträumt. Eine ganze Badewanne voll."};
constexpr const char* kCoffeeEn[] = {"Dreamt of coffee. A whole bathtub of it."};

// Builds a scene without cover art; the cover fields keep their defaults. The frames parameter is
// a span, so it must be given an array that outlives the scene, never a temporary list.
constexpr DreamScene scene(const char* name, DreamTopic topic, uint8_t weight, uint8_t fps,
                           std::span<const uint16_t> frames, LinePair said) {
  return {.name = name, .topic = static_cast<uint8_t>(topic), .base_weight = weight, .fps = fps,
          .frames = frames, .lines = said};
}

// Music is written out in full because scene() cannot set the cover square. That square runs from
// (3, 11) to (17, 25), within a picture of about 48 x 34. The nine scenes tied to a topic weigh 6,
// the timeless ones 4 and the adult one 3, so the base weights add up to 69.
const DreamScene kScenes[] = {
    {.name = "music", .topic = static_cast<uint8_t>(DreamTopic::Music), .base_weight = 6, .fps = 2,
     .frames = kMusicFrames,
     .cover_x = 3, .cover_y = 11, .cover_size = 14,
     .lines = {kMusicDe, kMusicEn}},
    scene("rain", DreamTopic::Rain, 6, 2, kRainFrames, {kRainDe, kRainEn}),
    scene("snow", DreamTopic::Snow, 6, 2, kSnowFrames, {kSnowDe, kSnowEn}),
    scene("sun", DreamTopic::Sun, 6, 2, kSunFrames, {kSunDe, kSunEn}),
    scene("claude", DreamTopic::Claude, 6, 2, kClaudeFrames, {kClaudeDe, kClaudeEn}),
    scene("tests_red", DreamTopic::TestsRed, 6, 2, kTestsRedFrames, {kTestsRedDe, kTestsRedEn}),
    scene("pomodoro", DreamTopic::Pomodoro, 6, 2, kPomodoroFrames, {kPomodoroDe, kPomodoroEn}),
    scene("calendar", DreamTopic::Calendar, 6, 2, kCalendarFrames, {kCalendarDe, kCalendarEn}),
    scene("petting", DreamTopic::Petting, 6, 2, kPettingFrames, {kPettingDe, kPettingEn}),
    scene("flying", DreamTopic::Timeless, 4, 2, kFlyingFrames, {kFlyingDe, kFlyingEn}),
    scene("stars", DreamTopic::Timeless, 4, 1, kStarsFrames, {kStarsDe, kStarsEn}),
    scene("sheep", DreamTopic::Timeless, 4, 1, kSheepFrames, {kSheepDe, kSheepEn}),
    scene("coffee", DreamTopic::Adult, 3, 2, kCoffeeFrames, {kCoffeeDe, kCoffeeEn}),
};

}  // namespace

// A scene picture of about 48 x 34 placed at (8, 5) ends near (56, 39), which stays inside the 64
// x 46 cloud. key_index must name the palette entry that the cloud art uses as its key colour.
// Clip 67 runs six frames at 3 fps, two seconds without a sound; clip 68 runs 25 frames at 5 fps
// and requests its sound at frame 20, four seconds in.
const DreamSet kDreams{
    .scale = 3,
    .palette = kDreamPalette,
    .pictures = kDreamPictures,
    .cloud_picture = 0,
    .cloud_x = 2,
    .cloud_y = 3,
    .content_x = 8,
    .content_y = 5,
    .key_index = 3,
    .puffs = kPuffs,
    .smile_clip = 67,
    .mumble_clip = 68,
    .scenes = kScenes,
};

}  // namespace vormelind::ghost
