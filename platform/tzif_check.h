#pragma once

#include <string_view>

namespace sim {

// Whether the bytes are a whole, consistent zone file (TZif, versions 1 to 4):
// every count fits the file, every index points inside its table, the
// transitions ascend, every name ends inside the name table, and a file of
// version 2 or later ends in its rule line. The C library's own reader
// trusts much of this and asserts or reads stray memory where a file lies,
// so a file refused here must never reach it.
bool is_sound_tzif(std::string_view data);

}  // namespace sim
