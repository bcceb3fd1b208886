#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Writes the bytes to the path (replacing the file); true when every byte
// was written and the file closed cleanly.
bool write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace sim
