/*
 * Prints a firmware state by using its value as the table position, with "unknown" for values
 * above 5.
 */
#include "core/firmware_words.h"

#include "core/word_tables.h"

namespace vormelind {
namespace {

constexpr const char* kFirmwareStateWords[] = {"unknown", "new", "pending_verify",
                                               "valid", "invalid", "aborted"};

}  // namespace

const char* firmware_state_name(FirmwareState v) {
  return word_at(kFirmwareStateWords, idx(v), "unknown");
}

}  // namespace vormelind
