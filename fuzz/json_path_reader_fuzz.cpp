// libFuzzer entry: any bytes as a streamed answer body. Fed in one block
// or in two pieces, the reader must make the same calls and reach the same
// end; paths and values must stay within their limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "music/json_path_reader.h"

namespace {

void hash_call(void* user, const char* path, const char* value, vormelind::JsonPathReader&) {
  if (std::strlen(path) > vormelind::JsonPathReader::kMaxPath) std::abort();
  if (std::strlen(value) > vormelind::JsonPathReader::kMaxValue) std::abort();
  auto& hash = *static_cast<uint64_t*>(user);
  for (const char* p : {path, "\x01", value, "\x02"}) {
    for (; *p != '\0'; ++p) hash = (hash ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
  }
}

struct Outcome {
  uint64_t hash = 14695981039346656037ull;
  bool finished = false;
  std::string error;
};

Outcome run(const char* data, size_t size, size_t split) {
  Outcome out;
  vormelind::JsonPathReader reader;
  reader.reset(hash_call, &out.hash);
  if (reader.feed(data, split)) reader.feed(data + split, size - split);
  out.finished = reader.finish();
  out.error = reader.error() != nullptr ? reader.error() : "";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const Outcome whole = run(text, size, size);
  const Outcome split = run(text, size, size / 2);
  if (whole.hash != split.hash || whole.finished != split.finished || whole.error != split.error)
    std::abort();
  if (whole.finished != whole.error.empty()) std::abort();
  return 0;
}
