// libFuzzer entry: any bytes as a POSIX TZ rule. An accepted rule is asked
// for offsets and local-to-UTC conversions around the instants the input
// also names; the sanitizers catch overflow and out-of-range reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/tz_rule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vormelind;
  int64_t instant = 1765000000;  // late 2025
  if (size >= sizeof instant) {
    std::memcpy(&instant, data, sizeof instant);
    data += sizeof instant;
    size -= sizeof instant;
    instant %= int64_t{1} << 40;  // far beyond any calendar in use, both ways
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  TzRule rule;
  if (!parse_posix_tz(text.c_str(), rule)) return 0;
  for (int64_t step : {int64_t{0}, int64_t{3600}, int64_t{-86400}, int64_t{182} * 86400}) {
    const int64_t t = instant + step;
    const int32_t offset = rule.offset_at(t);
    if (offset != rule.std_offset_s && offset != rule.dst_offset_s) std::abort();
    rule.local_to_utc(t);
  }
  return 0;
}
