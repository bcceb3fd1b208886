#pragma once

#include <cstdint>

namespace vormelind {

// A service the main loop steps: the time source and the weather, calendar,
// Home Assistant, music and timer services. None has a thread of its own.
class DataSource {
 public:
  virtual ~DataSource() = default;

  // The service's word.
  virtual const char* name() const = 0;
  // An optional hook; nothing calls it yet and no service needs it.
  virtual void on_attach() {}
  // now_ms is the 32-bit millisecond clock; compare it by unsigned difference.
  virtual void update(uint32_t now_ms) = 0;
};

}  // namespace vormelind
