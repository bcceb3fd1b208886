// The ghost's eight adult scenes, in JournalEvent order. "{hour}" is filled
// in by the App.
#include "character/ghost/ghost_tables.h"

namespace vormelind::ghost {
namespace {

// Pairs the numbers of each scene with three spoken lines in German and three in English, and
// gathers them in one constant table. The step list and the line arrays are local to this file;
// other code reaches them through the table's entries. They have static storage, so references
// from the table stay valid for the whole run. Nothing here is computed or changed at run time, so
// a scene is altered by editing its arrays and its entry together.
constexpr uint16_t kPokeSteps[] = {76, 77, 78, 79};

// Here and in the sets below, the German and English arrays have the same length and say the same
// thing at the same position. A line added to one needs its partner in the other to keep that.
constexpr const char* kMorningDe[] = {
    "Na, auch schon wach? Ich hab mich hier zu Tode gelangweilt. Zum zweiten Mal.",
    "Morgen. Sprich mich nicht an, bevor die Tasse leer ist.",
    "Kaffee ist mein Blut. Also, theoretisch."};
constexpr const char* kMorningEn[] = {
    "Oh, you're up? I've been bored to death here. For the second time.",
    "Morning. Don't talk to me until this mug is empty.", "Coffee is my blood. Theoretically."};
constexpr const char* kSmokeDe[] = {
    "Fünf Minuten. Frag nicht. Und nein, Rauchen bringt mich nicht um. Zu spät.",
    "Rauchpause. Gewerkschaftlich geregelt. Für Geister.",
    "Raucherlunge? Ich hab nicht mal mehr Lunge."};
constexpr const char* kSmokeEn[] = {
    "Five minutes. Don't ask. And no, smoking won't kill me. Too late.",
    "Smoke break. Union rules. Ghost union.", "Smoker's lungs? I don't even have lungs anymore."};
// The first and third lines speak of the tap itself, so the set makes sense only as an answer to
// one.
constexpr const char* kEyeRollDe[] = {"Wow. Ein Tipp. Mein Tag ist gerettet.",
                                      "Ja. Ich seh dich. Leider.",
                                      "Noch so ein Tipp und ich spür fast was."};
constexpr const char* kEyeRollEn[] = {"Wow. A tap. My day is saved.", "Yes. I see you. Unfortunately.",
                                      "One more tap and I might almost feel something."};
constexpr const char* kPokeDe[] = {"Noch einmal und ich spuk dir ins Kopfkissen.",
                                   "So. Das war der letzte Stupser. Für heute. Vielleicht.",
                                   "Ich bin ein Geist, kein Knopf."};
constexpr const char* kPokeEn[] = {"One more time and I'll haunt your pillow.",
                                   "Right. That was the last poke. For today. Maybe.",
                                   "I'm a ghost, not a button."};
constexpr const char* kTestsRedDe[] = {"Alter. Wer hat das programmiert? … Ach so. Du.",
                                       "Rot. Wie meine Augen. Wie dein Code.",
                                       "Tests rot. Ich hol schon mal das Weihwasser."};
constexpr const char* kTestsRedEn[] = {"Dude. Who wrote this? … Oh. You.",
                                       "Red. Like my eyes. Like your code.",
                                       "Tests are red. I'll get the holy water."};
// The second line takes the session as already over, so the set does not suit a timer that is
// still running.
constexpr const char* kPomodoroDe[] = {
    "Fokus wie ein Goldfisch. Sorry, Goldfisch.",
    "Schon vorbei? Die Tomate ist enttäuscht. Ich nicht. Ich hab's erwartet.",
    "Konzentration ist ein Muskel. Deiner ist tot. Willkommen im Club."};
constexpr const char* kPomodoroEn[] = {
    "Focus like a goldfish. Sorry, goldfish.",
    "Over already? The tomato is disappointed. I'm not. I saw it coming.",
    "Focus is a muscle. Yours is dead. Welcome to the club."};
// The second line names the third time, so it is true only if the scene comes at that repeat.
constexpr const char* kRepeatDe[] = {"Schon wieder das Lied? Echt jetzt? Ich bin tot, nicht taub.",
                                     "Das dritte Mal. Ich spuke gleich in deiner Playlist.",
                                     "Lass mich raten: Repeat ist dein Lieblingsknopf."};
constexpr const char* kRepeatEn[] = {"This song again? Really? I'm dead, not deaf.",
                                     "Third time. I'm about to haunt your playlist.",
                                     "Let me guess: repeat is your favourite button."};
// The first two lines carry the placeholder and the third does not, so the filling step has to
// accept a line without one.
constexpr const char* kNightDe[] = {
    "Es ist {hour} Uhr. Wir sind beide kaputt. Weiter.",
    "{hour} Uhr. Selbst Geister schlafen um die Zeit. Ich nicht. Wegen dir.",
    "Nachtschicht. Kaffee ist alle. Würde ist alle. Weiter."};
// The fixed "a.m." suits only hours between midnight and noon: with 3 filled in, the first line
// reads "It's 3 a.m."
constexpr const char* kNightEn[] = {
    "It's {hour} a.m. We're both wrecked. Carry on.",
    "{hour} a.m. Even ghosts sleep at this hour. Not me. Because of you.",
    "Night shift. Coffee's gone. Dignity's gone. Carry on."};

}  // namespace

// An entry is found by its position, so a new scene in the middle would shift those after it.
// Fields left out take their defaults: the fourth entry gives steps and no clip, and only the
// third sets sulky_clip. Named fields must follow the order of their declaration. Too few entries
// would still compile and leave default ones at the end, while too many are an error. In seconds,
// the hold values run from 120, two minutes, to 21600, six hours.
const std::array<AdultSceneDef, kAdultSceneCount> kAdultScenes{{
    {.clip = 74, .hold_s = 21600, .line_delay_ms = 3300, .lines = {kMorningDe, kMorningEn}},
    {.clip = 75, .hold_s = 2700, .line_delay_ms = 4600, .lines = {kSmokeDe, kSmokeEn}},
    {.clip = 76, .sulky_clip = 85, .hold_s = 120, .line_delay_ms = 900,
     .lines = {kEyeRollDe, kEyeRollEn}},
    {.steps = kPokeSteps, .hold_s = 600, .line_delay_ms = 600,
     .lines = {kPokeDe, kPokeEn}},
    {.clip = 81, .hold_s = 600, .line_delay_ms = 1100, .lines = {kTestsRedDe, kTestsRedEn}},
    {.clip = 82, .hold_s = 900, .line_delay_ms = 1500, .lines = {kPomodoroDe, kPomodoroEn}},
    {.clip = 83, .hold_s = 1800, .line_delay_ms = 1400, .lines = {kRepeatDe, kRepeatEn}},
    {.clip = 84, .hold_s = 3600, .line_delay_ms = 2400, .lines = {kNightDe, kNightEn}},
}};

}  // namespace vormelind::ghost
