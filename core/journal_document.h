#pragma once

#include "core/journal.h"
#include "core/json_fwd.h"

// The halves of the stored journal document ("journal", version 1) that
// read and write one day row; Journal::to_json and Journal::from_json do
// the rest.
namespace vormelind {

inline constexpr int32_t kJournalFormatVersion = 1;
inline constexpr const char* kJournalKey = "journal";  // its storage key

void write_journal_day(const JournalDay& row, Json& object);
// False, leaving `row` alone, unless "day" is a signed 32-bit integer.
bool read_journal_day(const Json& object, JournalDay& row);

}  // namespace vormelind
