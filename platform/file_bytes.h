#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Replaces the file at the path atomically with the bytes, readable by the
// owner only; true when every byte reached the disk.
bool write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace sim
