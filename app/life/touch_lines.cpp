// What the character says to a touch or in focus work when its own
// definition has no line for it.
#include "app/life/touch_zones.h"

namespace vormelind {

namespace {

// Replies come in pairs of lists, German and English, which the tables below join. Either list can
// grow without touching the tables.
constexpr const char* kHeadDe[] = {"Mmmh, schön.", "Hehe, mein Kopf!", "Nochmal kraulen?"};
constexpr const char* kHeadEn[] = {"Mmmh, nice.", "Hehe, my head!", "Another scratch?"};
constexpr const char* kTummyDe[] = {"Hihi, das kitzelt!", "Nicht am Bauch! Hihi!", "Kicher!"};
constexpr const char* kTummyEn[] = {"Hehe, that tickles!", "Not the tummy! Hehe!", "Giggle!"};
constexpr const char* kHemDe[] = {"Huch! Meine Zipfel!", "Uih, da bin ich kitzlig!", "Hui!"};
constexpr const char* kHemEn[] = {"Eek! My hem!", "Ooh, I'm ticklish there!", "Whoa!"};
constexpr const char* kHandDe[] = {"Hallo! *wink*", "Huhu, ich wink zurück!", "Gib mir fünf!"};
constexpr const char* kHandEn[] = {"Hello! *wave*", "Hi, waving back!", "High five!"};
// Replies to the first pestered answer, quick 1 in answer_touch; the lists that follow serve every
// higher value.
constexpr const char* kThirdDe[] = {"Hey!", "He, nicht so oft!", "Hey, ich bin doch kein Knopf!"};
constexpr const char* kThirdEn[] = {"Hey!", "Hey, not so often!", "Hey, I'm not a button!"};
constexpr const char* kLaterDe[] = {"Hmpf. Jetzt reicht's aber.", "Lass mich mal kurz!",
                                    "Pff. Genug gepikst."};
constexpr const char* kLaterEn[] = {"Hmph. That's enough now.", "Give me a moment!",
                                    "Pff. Enough poking."};

// petting_line indexes this with the body part kind or a quick-tap row, so the order must match
// those constants: head, tummy, hem, hand, then the two tap rows. A swapped row would compile and
// answer for the wrong part.
constexpr LinePair kPetting[kPettingRows] = {
    {kHeadDe, kHeadEn},   {kTummyDe, kTummyEn}, {kHemDe, kHemEn},
    {kHandDe, kHandEn},   {kThirdDe, kThirdEn}, {kLaterDe, kLaterEn},
};

constexpr const char* kFocusStartDe[] = {"Los geht's. Ich bin ganz leise.",
                                         "Konzentrier dich, ich pass auf."};
constexpr const char* kFocusStartEn[] = {"Off you go. I'll be quiet.",
                                         "Focus time. I'll keep watch."};
// The replies answer_touch picks while focus work runs, ahead of any greeting or body part line.
constexpr const char* kTouchedDe[] = {"Pssst … du arbeitest doch!", "Noch nicht! Weiterarbeiten."};
constexpr const char* kTouchedEn[] = {"Shh … you're working!", "Not yet! Back to work."};
constexpr const char* kTimeUpDe[] = {"Ding! Die Zeit ist um!", "Zeit ist um!"};
constexpr const char* kTimeUpEn[] = {"Ding! Time's up!", "Time's up!"};
constexpr const char* kBreakDe[] = {"Pause! Steh mal auf!", "Weg vom Bildschirm! Streck dich mal."};
constexpr const char* kBreakEn[] = {"Break! Stand up!", "Away from the screen! Have a stretch."};
constexpr const char* kBreakOverDe[] = {"Pause vorbei. Weiter geht's?",
                                        "Bereit für die nächste Runde?"};
constexpr const char* kBreakOverEn[] = {"Break's over. Ready?", "Ready for the next round?"};

// The position is the kind given to timer_line, and a character's own focus_lines use the same
// index. Touches in focus work rely on entry 1, so a new kind belongs at the end, together with a
// larger kTimerLineKinds.
constexpr LinePair kTimer[kTimerLineKinds] = {
    {kFocusStartDe, kFocusStartEn}, {kTouchedDe, kTouchedEn}, {kTimeUpDe, kTimeUpEn},
    {kBreakDe, kBreakEn},           {kBreakOverDe, kBreakOverEn},
};

}  // namespace

// A row outside the table, such as -1 or kPettingRows, gets the head lines, so the returned
// reference is valid for any int. The table lives as long as the program, and callers may keep the
// reference.
const LinePair& builtin_petting_lines(int row) {
  return kPetting[row >= 0 && row < kPettingRows ? row : 0];
}

// Falls back in the same way, here to the lines for the start of focus work.
const LinePair& builtin_timer_lines(int kind) {
  return kTimer[kind >= 0 && kind < kTimerLineKinds ? kind : 0];
}

}  // namespace vormelind
