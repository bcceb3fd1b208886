// libFuzzer entry: any bytes as an ISO 8601 date or date-time, read under a
// rule with daylight saving. The reader must stop inside the text and never
// overflow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/iso_datetime.h"
#include "core/tz_rule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vormelind;
  static const TzRule rule = [] {
    TzRule parsed;
    if (!parse_posix_tz("CET-1CEST,M3.5.0,M10.5.0/3", parsed)) std::abort();
    return parsed;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  int64_t value = 0;
  bool all_day = false;
  parse_iso_datetime(text.c_str(), rule, value, &all_day);
  parse_iso_datetime(text.c_str(), TzRule{}, value, nullptr);
  return 0;
}
