#pragma once

#include <cstddef>

namespace vormelind {

// Streaming consumer of a Home Assistant answer body. Runs on the transport's
// worker thread; returning false refuses the piece and ends the delivery.
class HaBodySink {
 public:
  virtual ~HaBodySink() = default;
  virtual bool write(const char* bytes, size_t length) = 0;
};

}  // namespace vormelind
