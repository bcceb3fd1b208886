#pragma once

#include <cstdint>

namespace vormelind {

// Events from outside the App: kind 0 focus on (text: the owner), 1 focus
// off, 2 an assistant task finished. Other kinds are ignored; text may be null.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void event(uint8_t kind, const char* text) = 0;
};

}  // namespace vormelind
