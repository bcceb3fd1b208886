// libFuzzer entry: any bytes as a JSON text. An accepted document must
// write, read back and write to the same text, in both forms; a refused one
// must leave the output alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vormelind;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Json document = "untouched";
  if (json_parse(text, document) != JsonError::None) {
    if (document != Json("untouched")) std::abort();
    return 0;
  }
  for (const std::string& written : {json_write(document), json_write_pretty(document)}) {
    Json again;
    if (json_parse(written, again) != JsonError::None) std::abort();
    if (json_write(again) != json_write(document)) std::abort();
  }
  return 0;
}
