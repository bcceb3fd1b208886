/*
 * Passes the bytes to replace_private_file() as a view, without copying them first.
 */
#include "platform/file_bytes.h"

#include <string_view>

#include "platform/private_file.h"

namespace sim {

bool write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  return replace_private_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace sim
