#pragma once

#include <cstdint>

// The firmware update's state.
// The numbers bind as much as the words: they index tables elsewhere.
namespace vormelind {

enum class FirmwareState : uint8_t { Unknown, New, PendingVerify, Valid, Invalid, Aborted };

// Never null; a value outside the enumeration gives its fallback word.
const char* firmware_state_name(FirmwareState v);

}  // namespace vormelind
