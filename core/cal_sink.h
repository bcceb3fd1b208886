#pragma once

#include <cstddef>

namespace vormelind {

// Receives a calendar download piece by piece, in order, on the transport's
// worker thread; returning false ends the download.
class CalSink {
 public:
  virtual ~CalSink() = default;
  virtual bool write(const char* bytes, size_t length) = 0;
};

}  // namespace vormelind
