#pragma once

#include <cstdint>

#include "core/data_source.h"
#include "core/local_time.h"

namespace vormelind {

// The core's wall clock.
class TimeSource : public DataSource {
 public:
  const char* name() const override { return "time"; }

  // The last reading succeeded.
  virtual bool valid() const = 0;
  virtual LocalTime now() const = 0;
  // Grows by one whenever the minute shown or the validity changes.
  virtual uint32_t change_count() const = 0;
};

}  // namespace vormelind
