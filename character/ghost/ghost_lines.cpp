// What the ghost says in focus sessions and for the coding assistant.
#include "character/ghost/ghost_tables.h"

namespace vormelind::ghost {
namespace {

// Holds the sentences for focus sessions and the coding assistant and exports them as two tables
// of German and English pairs. A line is found by its slot number in the table, and the number in
// each array's name repeats that slot. The small arrays are private to this file and reached
// through the tables, which kGhostCharacter takes by address. Adding a sentence means extending an
// array; adding a slot also means changing the table's count.
constexpr const char* kFocus0De[] = {"Psst. Ich bin ganz still.", "Los, du schaffst das!"};
constexpr const char* kFocus0En[] = {"Shh. I'll be quiet.", "Go on, you've got this!"};
constexpr const char* kFocus1De[] = {"Psst! Arbeiten!", "Nicht ablenken lassen!", "Später spielen!"};
constexpr const char* kFocus1En[] = {"Shh! Work!", "Don't get distracted!", "Play later!"};
constexpr const char* kFocus2De[] = {"Buh! Zeit ist um!", "Ding ding! Fertig!"};
constexpr const char* kFocus2En[] = {"Boo! Time's up!", "Ding ding! Done!"};
// The two languages match in number, three sentences here, but not word for word: the last English
// one also mentions a drink.
constexpr const char* kFocus3De[] = {"Pause! Steh mal auf!", "Hopp, hopp, weg vom Bildschirm!",
                                     "Streck dich mal!"};
constexpr const char* kFocus3En[] = {"Break! Stand up!", "Shoo, away from the screen!",
                                     "Have a stretch and a drink!"};
constexpr const char* kFocus4De[] = {"Pause vorbei! Weiter geht's?", "Wieder da? Dann los!"};
constexpr const char* kFocus4En[] = {"Break's over! Ready?", "Back again? Let's go!"};

constexpr const char* kAssist0De[] = {"Ich lese mit der Lupe mit!", "Hmm, spannend …"};
constexpr const char* kAssist0En[] = {"Reading along with my magnifier!", "Hmm, exciting …"};
constexpr const char* kAssist1De[] = {"Tipp-tipp-tipp!", "Ich tippe so schnell ich kann!"};
constexpr const char* kAssist1En[] = {"Tap-tap-tap!", "Typing as fast as I can!"};
// The numbering jumps from 1 to 3, and later from 7 to 9, so that the names stay equal to the
// slots in kAssistantLines. Renumbering them without gaps would hide which slot a text belongs to.
constexpr const char* kAssist3De[] = {"Helm auf, es wird gebaut!", "Zahnräder drehen sich …"};
constexpr const char* kAssist3En[] = {"Hard hat on, we're building!", "Gears are turning …"};
constexpr const char* kAssist4De[] = {"Puh, ich schwitze mit dem Build.", "Dauert das ewig …"};
constexpr const char* kAssist4En[] = {"Phew, I'm sweating with the build.", "This takes forever …"};
constexpr const char* kAssist5De[] = {"Blubb, blubb … Tests laufen!", "Daumen drücken!"};
constexpr const char* kAssist5En[] = {"Bubble, bubble … tests running!", "Fingers crossed!"};
constexpr const char* kAssist6De[] = {"Alles grün! Huiii!", "Grün! Ich tanze!"};
constexpr const char* kAssist6En[] = {"All green! Wheee!", "Green! I'm dancing!"};
constexpr const char* kAssist7De[] = {"Grrr! Rot!", "Buh! Ein Test ist rot."};
constexpr const char* kAssist7En[] = {"Grrr! Red!", "Boo! A test went red."};
constexpr const char* kAssist9De[] = {"Ich hab Hilfe mitgebracht!", "Mein kleiner Helfer ist da."};
constexpr const char* kAssist9En[] = {"I brought help!", "My little helper is here."};
constexpr const char* kAssist10De[] = {"Gemergt! Party!", "Ab in main! Feuerwerk!"};
constexpr const char* kAssist10En[] = {"Merged! Party!", "Into main! Fireworks!"};
constexpr const char* kAssist11De[] = {"Trink mal was! Ich hab dir Wasser geholt.",
                                       "Hopp, hopp, kurz aufstehen!"};
constexpr const char* kAssist11En[] = {"Have a drink! I got you some water.",
                                       "Shoo, stand up for a bit!"};


}  // namespace

// Order matters, since a pair is known by its position alone. The array's size is fixed by
// kFocusLineCount: one pair too many fails to compile, but one too few compiles and leaves the
// last slot without lines. The pairs refer to the arrays above, German first; swapping the two
// would also compile and would show the wrong language.
const std::array<LinePair, kFocusLineCount> kFocusLines{{
    {kFocus0De, kFocus0En},
    {kFocus1De, kFocus1En},
    {kFocus2De, kFocus2En},
    {kFocus3De, kFocus3En},
    {kFocus4De, kFocus4En},
}};

// Slots 2 and 8 are empty: the App says its own default there.
const std::array<LinePair, kAssistantLineCount> kAssistantLines{{
    {kAssist0De, kAssist0En},
    {kAssist1De, kAssist1En},
    {},
    {kAssist3De, kAssist3En},
    {kAssist4De, kAssist4En},
    {kAssist5De, kAssist5En},
    {kAssist6De, kAssist6En},
    {kAssist7De, kAssist7En},
    {},
    {kAssist9De, kAssist9En},
    {kAssist10De, kAssist10En},
    {kAssist11De, kAssist11En},
}};


}  // namespace vormelind::ghost
