/*
 * Holds the sentences spoken in answer to voice requests, each in German and English and mostly
 * paired with an emotion. Simple cases are single constants; where result, command, mood or action
 * decides, a table pairs the conditions with the answer. Texts with placeholders are filled in by
 * the calling code, so both languages must take the same arguments in the same order. The emotion
 * later picks the sound and gesture that go with the words.
 */
#include "app/voice/voice_dispatch_texts.h"

namespace vormelind {

// German comes first and English second, in every pair here. Besides unknown intents, this also
// answers a request to set the volume that came without a number.
const Answer kNotUnderstood = {{"Hab ich nicht verstanden.", "Sorry, I didn't get that."},
                               Emotion::Puzzled};
// The fallback when no music row fits. It is also copied into the last row of kMusicResultRows, so
// it must stay defined above that table to be initialized before it.
const Answer kDidNotWork = {{"Das ging gerade nicht.", "That didn't work."}, Emotion::Puzzled};

// --- Music

const Answer kNoMusicSetUp = {{"Ich hab keine Musik eingerichtet.", "No music is set up."},
                              Emotion::Puzzled};
// A sentence without an emotion, because answer_music chooses one by whether a question or a
// command was asked.
const Sentence kNoMusicPlaying = {"Gerade läuft keine Musik.", "No music is playing."};

// Indexed directly by NowPlayingCase, so the order must follow that enum: for each amount of
// detail, playing comes before paused. The title fills the first placeholder and the artist the
// second, which fixes the word order for both languages.
const std::array<Answer, static_cast<size_t>(NowPlayingCase::Count)> kNowPlayingAnswers = {{
    {{"Da läuft was, aber ohne Titel.", "Something plays, but without a title."}, Emotion::None},
    {{"Die Musik ist pausiert.", "The music is paused."}, Emotion::None},
    {{"Gerade läuft „%s“.", "Now playing: \"%s\"."}, Emotion::Happy},
    {{"Pausiert: „%s“.", "Paused: \"%s\"."}, Emotion::None},
    {{"Gerade läuft „%s“ von %s.", "Now playing: \"%s\" by %s."}, Emotion::Happy},
    {{"Pausiert: „%s“ von %s.", "Paused: \"%s\" by %s."}, Emotion::None},
}};

namespace {

// For next and previous, a result of Nothing is answered just like success. The mask is eight bits
// wide, so the joined bits must fit in it.
constexpr uint8_t kOkOrNothing = bit(MusicResult::Ok) | bit(MusicResult::Nothing);
// Joins turning up and setting the volume for the rows whose text has no number. The rows with a
// known volume keep them apart, because one says louder and the other names the level.
constexpr uint8_t kLouder = bit(MusicCommand::VolumeUp) | bit(MusicCommand::VolumeSet);

}  // namespace

// result_answer reads these rows from the top and stops at the first fit. That is why Unsupported
// with Previous stands before Unsupported for any command; swapped, "This player can't go back."
// would never be said. Only rows marked Known contain %d, since for the others the volume may be
// -1. The array size must grow with a new row.
const std::array<MusicResultRow, 17> kMusicResultRows = {{
    {bit(MusicResult::NotAllowed), 0, VolumeShown::Any,
     {{"Musik steuern ist in den Einstellungen aus.",
       "Controlling music is switched off in the settings."},
      Emotion::Puzzled}},
    {bit(MusicResult::Unsupported), bit(MusicCommand::Previous), VolumeShown::Any,
     {{"Zurück kann dieser Player nicht.", "This player can't go back."}, Emotion::Puzzled}},
    {bit(MusicResult::Unsupported), 0, VolumeShown::Any,
     {{"Das kann dieser Player nicht.", "This player can't do that."}, Emotion::Puzzled}},
    {kOkOrNothing, bit(MusicCommand::Next), VolumeShown::Any,
     {{"Nächstes Lied!", "Next song!"}, Emotion::Happy}},
    {kOkOrNothing, bit(MusicCommand::Previous), VolumeShown::Any,
     {{"Noch mal das davor!", "Back to the last one!"}, Emotion::Happy}},
    {bit(MusicResult::Nothing), bit(MusicCommand::Play), VolumeShown::Any,
     {{"Die Musik läuft doch.", "The music is playing."}, Emotion::Happy}},
    {bit(MusicResult::Ok), bit(MusicCommand::Play), VolumeShown::Any,
     {{"Weiter geht's!", "Here we go!"}, Emotion::Happy}},
    {bit(MusicResult::Nothing), bit(MusicCommand::Pause), VolumeShown::Any,
     {{"Die Musik ist schon pausiert.", "The music is paused already."}, Emotion::None}},
    {bit(MusicResult::Ok), bit(MusicCommand::Pause), VolumeShown::Any,
     {{"Musik pausiert.", "Music paused."}, Emotion::None}},
    {bit(MusicResult::Nothing), bit(MusicCommand::VolumeDown), VolumeShown::Any,
     {{"Leiser geht die Musik nicht.", "The music can't get any quieter."}, Emotion::None}},
    {bit(MusicResult::Nothing), kLouder, VolumeShown::Any,
     {{"Lauter geht die Musik nicht.", "The music can't get any louder."}, Emotion::None}},
    {bit(MusicResult::Ok), bit(MusicCommand::VolumeDown), VolumeShown::Unknown,
     {{"Musik leiser.", "Music quieter."}, Emotion::None}},
    {bit(MusicResult::Ok), kLouder, VolumeShown::Unknown,
     {{"Musik lauter.", "Music louder."}, Emotion::None}},
    {bit(MusicResult::Ok), bit(MusicCommand::VolumeDown), VolumeShown::Known,
     {{"Musik leiser: %d Prozent.", "Music quieter: %d percent."}, Emotion::None}},
    {bit(MusicResult::Ok), bit(MusicCommand::VolumeUp), VolumeShown::Known,
     {{"Musik lauter: %d Prozent.", "Music louder: %d percent."}, Emotion::None}},
    {bit(MusicResult::Ok), bit(MusicCommand::VolumeSet), VolumeShown::Known,
     {{"Musik auf %d Prozent.", "Music at %d percent."}, Emotion::None}},
    {bit(MusicResult::NoPlayer) | bit(MusicResult::Busy), 0, VolumeShown::Any, kDidNotWork},
}};

// --- Home Assistant switching

const Answer kNoSwitchesYet = {
    {"Ich darf noch nichts schalten. Wähle Schalter in der Weboberfläche.",
     "I may not switch anything yet. Pick switches in the web page."},
    Emotion::Puzzled};
// Kept apart from the unknown name: here the name was found, but more than once, so the user is
// asked to choose.
const Answer kAmbiguousName = {{"Welches meinst du? Den Namen gibt es mehrmals.",
                                "Which one? That name exists twice."},
                               Emotion::Puzzled};
const Answer kUnknownName = {{"Das kenne ich nicht.", "I don't know that one."}, Emotion::Puzzled};
// Concerns the whole connection, unlike the next answer, which refuses a single device.
const Answer kHomeAssistantOff = {{"Home Assistant ist bei mir aus.",
                                   "Home Assistant is switched off."},
                                  Emotion::Puzzled};
const Answer kNotAllowedToSwitch = {{"Das darf ich nicht schalten.",
                                     "I'm not allowed to switch that."},
                                    Emotion::Puzzled};

// One row for each action, with the device's name as the only argument: a lamp turned on gives
// "Lamp: on!". Press has its own wording because it starts something and leaves no on or off state
// to report.
const std::array<SwitchedRow, 3> kSwitchedRows = {{
    {HaAction::TurnOn, {{"%s: an!", "%s: on!"}, Emotion::Proud}},
    {HaAction::TurnOff, {{"%s: aus.", "%s: off."}, Emotion::Proud}},
    {HaAction::Press, {{"%s läuft!", "%s started!"}, Emotion::Proud}},
}};

// --- Calendar

const Answer kCalendarOff = {{"Den Kalender hab ich ausgeschaltet.",
                              "The calendar is switched off."},
                             Emotion::None};
// Asks for patience and is no failure, so it carries no emotion, like the other calendar states
// here.
const Answer kCalendarLoading = {{"Moment, ich lade gerade deinen Kalender.",
                                  "One moment, I'm loading your calendar."},
                                 Emotion::None};
const Answer kCalendarNotSetUp = {{"Mein Kalender ist noch nicht eingerichtet.",
                                   "My calendar isn't set up yet."},
                                  Emotion::None};
// Speaks of a calendar that is set up but cannot be reached now, so that the user does not go
// looking in the settings.
const Answer kCalendarUnreachable = {{"Ich komme gerade nicht an deinen Kalender.",
                                      "I can't reach your calendar right now."},
                                     Emotion::None};

namespace {
// Shared by two answers below so that their wording cannot drift apart. As a constexpr value it is
// ready before either of them is initialized.
constexpr Sentence kTimeUnknown = {"Ich weiß die Uhrzeit noch nicht.",
                                   "I don't know the time yet."};
}  // namespace

// Same words as kClockUnknown but without its puzzled emotion: here the clock is only what the
// calendar answer lacks, not what was asked for.
const Answer kCalendarClockUnknown = {kTimeUnknown, Emotion::None};

// --- Character switch

const Answer kOnlyCharacter = {{"Ich bin der Einzige hier.", "I'm the only one here."},
                               Emotion::None};
const Answer kUnknownCharacter = {{"Den kenne ich nicht.", "I don't know that one."},
                                  Emotion::Puzzled};
// Meets a request for the character already in place, so no switch is needed, and it is said
// proudly and not as an error.
const Answer kAlreadyThatCharacter = {{"Das bin ich doch schon!", "That's me already!"},
                                      Emotion::Proud};
// Takes the new character's name. A reply that also carries the new character is shown after the
// switch, because apply_intent_reply applies the character before it calls say.
const Answer kNowCharacter = {{"Ta-da! Jetzt bin ich %s.", "Ta-da! Now I'm %s."}, Emotion::Proud};

// --- Clock, greetings and small talk

const Answer kClock = {{"Es ist %d:%02d Uhr.", "It's %d:%02d."}, Emotion::None};
// The puzzled counterpart of the calendar's answer, for a request that was about the time itself.
const Answer kClockUnknown = {kTimeUnknown, Emotion::Puzzled};

// Three rows share "smalltalk.how_are_you": one for Sulky, one for Tired or Asleep and last the
// one with mood mask 0. A search that takes the first fit needs that last one behind the others,
// or the grumpy and sleepy answers would never be heard. The flag is true only for
// "smalltalk.name", the one text here with a placeholder; a new text with %s has to set it as
// well.
const std::array<SpokenRow, 11> kSpokenRows = {{
    {"greeting.night", 0, false,
     {{"Gute Nacht! Schlaf schön.", "Good night! Sleep well."}, Emotion::Sleepy}},
    {"greeting.morning", 0, false,
     {{"Guten Morgen! Schön, dass du da bist.", "Good morning! Nice to see you."},
      Emotion::Happy}},
    {"smalltalk.hello", 0, false,
     {{"Hallo! Schön, dich zu hören.", "Hello! Nice to hear you."}, Emotion::Happy}},
    {"smalltalk.how_are_you", bit(Mood::Sulky), false,
     {{"Hmpf. Geht so.", "Hmpf. So-so."}, Emotion::Sulky}},
    {"smalltalk.how_are_you", bit(Mood::Tired) | bit(Mood::Asleep), false,
     {{"Bisschen müde …", "A little sleepy …"}, Emotion::Sleepy}},
    {"smalltalk.how_are_you", 0, false,
     {{"Mir geht's prima! Und dir?", "I'm great! And you?"}, Emotion::Happy}},
    {"smalltalk.compliment", 0, false,
     {{"Oh! Danke, du bist auch toll!", "Oh! Thanks, you're great too!"}, Emotion::Love}},
    {"smalltalk.thanks", 0, false, {{"Gern geschehen!", "You're welcome!"}, Emotion::Happy}},
    {"smalltalk.name", 0, true, {{"Ich bin %s!", "I'm %s!"}, Emotion::Proud}},
    {"smalltalk.insult", 0, false,
     {{"Hmpf. Das war gemein.", "Hmpf. That was mean."}, Emotion::Sulky}},
    {"none", 0, false, {{"Ich hab nichts gehört.", "I didn't hear anything."}, Emotion::Puzzled}},
}};

}  // namespace vormelind
