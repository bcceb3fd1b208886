#pragma once

#include <string>

namespace sim {

// The running program's own file, as the system names it; empty when the
// system cannot tell (a cut path is never given).
std::string program_path();

}  // namespace sim
