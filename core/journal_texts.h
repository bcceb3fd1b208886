#pragma once

#include <cstddef>
#include <cstdint>

#include "core/journal.h"
#include "core/local_time.h"

// What the character says about the journal: the evening summary of a day,
// the greeting for the first visit of a day and the occasional bond phrase.
namespace vormelind {

// "Today: 2 Pomodoros, 5× stroked. Lovely day with you!" for the day row;
// false, writing nothing, when the buffer is under 16 bytes or nothing
// happened worth telling. The text is cut to the buffer at a character
// boundary.
bool day_summary_text(const JournalDay& row, int level, bool german, char* buffer, size_t size);

// The line for a first visit of the day, by the note's greeting kind, the
// local time, the bond level and a random value for the shy variants.
const char* greeting_text(const JournalNote& note, const LocalTime& time, int level,
                          bool german, uint32_t random);

// A plain touch's bond line: null unless random mod 4 is 0, and always at
// level 1.
const char* bond_phrase(int level, bool german, uint32_t random);

}  // namespace vormelind
