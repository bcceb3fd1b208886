/*
 * The accessory catalogue as constant data: each row joins texts in two languages with the journal
 * metric and goal that go with it and the slots it occupies.
 */
#include "core/accessory.h"

namespace vormelind {

// Single bits, so that a row can claim several slots with | and two rows can be tested for a clash
// with &.
constexpr uint8_t kHead = 0x01;
constexpr uint8_t kEyes = 0x02;
constexpr uint8_t kEars = 0x04;
constexpr uint8_t kHand = 0x10;
constexpr uint8_t kAbove = 0x20;

// Sets refer to rows by position, so inserting or moving a row changes what stored bits mean. Rows
// sharing a slot bit exclude each other: party_hat is 0x01 | 0x20 = 0x21 and clashes with both
// crown (0x01) and halo (0x20), while crown and halo go together. The hints spell out the goal
// number, so change text and goal together.
const Accessory accessory_table[kAccessoryCount] = {
    {"bow", "Schleife", "Hair bow", "An 2 Tagen vorbeischauen", "Drop by on 2 days",
     "Eine Schleife! Schön, dass du wiederkommst.", "A bow! Nice to see you again.",
     JournalMetric::Days, 2, kEars},
    {"party_hat", "Partyhut", "Party hat", "10× streicheln (Figur gedrückt halten)",
     "Stroke 10 times (hold the figure)", "Ein Partyhut! Streicheln macht Laune.",
     "A party hat! Strokes make my day.", JournalMetric::Strokes, 10, kHead | kAbove},
    {"glasses", "Brille", "Glasses", "5 Pomodoros schaffen", "Finish 5 Pomodoros",
     "Eine Brille! Wir sind ganz schön fleißig.", "Glasses! We are busy bees.",
     JournalMetric::Pomodoros, 5, kEyes},
    {"flower", "Blume", "Flower", "3 Wetterlagen zusammen erleben (Modul Wetter)",
     "Live through 3 kinds of weather (weather module)", "Eine Blume! Bei jedem Wetter zusammen.",
     "A flower! Together in any weather.", JournalMetric::WeatherKinds, 3, kHand},
    {"headphones", "Kopfhörer", "Headphones", "Claude wird 10× fertig (Modul Claude-Status)",
     "Claude finishes 10 times (Claude status module)", "Kopfhörer! Claude und wir sind ein Team.",
     "Headphones! Claude and us, a team.", JournalMetric::ClaudeDone, 10, kEars},
    {"crown", "Krone", "Crown", "7 Tage in Folge vorbeischauen", "Drop by 7 days in a row",
     "Eine Krone! 7 Tage in Folge!", "A crown! 7 days in a row!", JournalMetric::BestStreak, 7,
     kHead},
    {"wizard_hat", "Zauberhut", "Wizard hat", "100× antippen", "Tap 100 times",
     "Ein Zauberhut! Hokuspokus!", "A wizard hat! Abracadabra!", JournalMetric::Taps, 100,
     kHead | kAbove},
    {"halo", "Heiligenschein", "Halo", "Sehr enge Bindung (900 von 1000)",
     "A very close bond (900 of 1000)", "Ein Heiligenschein! Wir zwei sind unzertrennlich.",
     "A halo! We two are inseparable.", JournalMetric::Bond, 900, kAbove},
};

}  // namespace vormelind
