// libFuzzer entry: any bytes as they arrive on a connection of the local web
// server. Where the head ends must not depend on how the bytes were cut,
// and a head the server accepts must give a sound request and body length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "desktop/web/http_wire.h"

namespace {

constexpr size_t kMaxHeadBytes = 16384;
constexpr size_t kMaxHeadLines = 100;
constexpr size_t kMaxBodyBytes = 65536;

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const tavik::HeadEnd end = tavik::find_head_end(bytes, kMaxHeadBytes, kMaxHeadLines);
  check(end.length <= bytes.size());
  if (end.status != 0 || end.length == 0) return 0;
  // The same head, with nothing after it, ends at the same place.
  const tavik::HeadEnd alone =
      tavik::find_head_end(bytes.substr(0, end.length), kMaxHeadBytes, kMaxHeadLines);
  check(alone.status == 0 && alone.length == end.length);

  tavik::RequestHead head;
  const int status = tavik::parse_head(bytes.substr(0, end.length), head);
  check(status == 0 || status == 400 || status == 505);
  if (status != 0) return 0;
  check(!head.method.empty());
  const tavik::BodyLength body = tavik::body_length(head, kMaxBodyBytes);
  check(body.status == 0 || body.status == 400 || body.status == 411 || body.status == 413);
  check(body.status != 0 || body.length <= kMaxBodyBytes);
  return 0;
}
