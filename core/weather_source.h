#pragma once

#include <cstdint>

#include "core/data_source.h"
#include "core/weather_now.h"
#include "core/weather_words.h"

namespace vormelind {

// The weather as the tiles, the voice answers and the App read it.
class WeatherSource : public DataSource {
 public:
  virtual bool has_current() const = 0;
  virtual const WeatherNow& current() const = 0;
  virtual WeatherStatus status() const = 0;
  virtual const char* provider_name() const = 0;
  // Grows by one whenever the published record changes.
  virtual uint32_t revision() const = 0;
};

}  // namespace vormelind
