// libFuzzer entry: any bytes as a stored settings document. A refused text
// must leave the record as it was; an accepted one must write and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/settings_document.h"
#include "core/settings_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vormelind;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Settings settings;
  const std::string before = write_settings(settings, true);
  std::string error;
  if (!parse_settings(text, settings, &error)) {
    if (write_settings(settings, true) != before || error.empty()) std::abort();
    return 0;
  }
  const std::string written = write_settings(settings, true);
  Settings again;
  if (!parse_settings(written, again, nullptr)) std::abort();
  if (write_settings(again, true) != written) std::abort();
  return 0;
}
