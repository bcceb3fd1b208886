#pragma once

#include <cstddef>
#include <cstdint>

namespace vormelind {

// One compiled-in file of the settings page.
struct StaticFile {
  const char* path;
  const char* content_type;
  const uint8_t* data;  // sent as it is
  uint32_t size;
  uint8_t gzip;       // data is a gzip stream
  uint8_t cacheable;  // may be cached for a day
};

// The files compiled in at build time: the page, its font and the pictures
// and sprite description of the built-in character. count gets the rows.
const StaticFile* static_file_table(size_t* count);

}  // namespace vormelind
