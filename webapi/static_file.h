#pragma once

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

}  // namespace vormelind
