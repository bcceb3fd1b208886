// libFuzzer entry: any bytes as they arrive on a connection of the local web
// server. Where the head ends must not depend on how the bytes were cut,
// and a head the server accepts must give a sound request and body length.
// The request guard reads the head on its own: it must find the same Host,
// Origin and Sec-Fetch-Site as the server's parser, and the parser must
// read the same headers and body length from the head however its names
// are cased and its lines ended.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "desktop/web/http_wire.h"
#include "desktop/web/request_guard.h"
#include "fuzz/head_forms.h"

namespace {

constexpr size_t kMaxHeadBytes = 16384;
constexpr size_t kMaxHeadLines = 100;
constexpr size_t kMaxBodyBytes = 65536;

void check(bool condition) {
  if (!condition) std::abort();
}

// What the guard judges and where the body ends, as the parser read them.
struct Reading {
  std::string host;
  bool has_origin = false;
  std::string origin;
  std::string sec_fetch_site;
  tavik::BodyLength body;
};

Reading reading_of(const tavik::RequestHead& head) {
  Reading reading;
  reading.host = head.value("Host");
  reading.has_origin = head.find("Origin") != nullptr;
  reading.origin = head.value("Origin");
  reading.sec_fetch_site = head.value("Sec-Fetch-Site");
  reading.body = tavik::body_length(head, kMaxBodyBytes);
  return reading;
}

bool same(const Reading& a, const Reading& b) {
  return a.host == b.host && a.has_origin == b.has_origin && a.origin == b.origin &&
         a.sec_fetch_site == b.sec_fetch_site && a.body.status == b.body.status &&
         a.body.length == b.body.length;
}

// The same head in other bytes parses and reads the same.
void check_form(const Reading& reading, const std::string& form) {
  tavik::RequestHead head;
  check(tavik::parse_head(form, head) == 0);
  check(same(reading, reading_of(head)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const tavik::HeadEnd end = tavik::find_head_end(bytes, kMaxHeadBytes, kMaxHeadLines);
  check(end.length <= bytes.size());
  if (end.status != 0 || end.length == 0) return 0;
  // The same head, with nothing after it, ends at the same place.
  const std::string_view bytes_of_head = bytes.substr(0, end.length);
  const tavik::HeadEnd alone = tavik::find_head_end(bytes_of_head, kMaxHeadBytes, kMaxHeadLines);
  check(alone.status == 0 && alone.length == end.length);

  tavik::RequestHead head;
  const int status = tavik::parse_head(bytes_of_head, head);
  check(status == 0 || status == 400 || status == 505);
  if (status != 0) return 0;
  check(!head.method.empty());
  const Reading reading = reading_of(head);
  check(reading.body.status == 0 || reading.body.status == 400 || reading.body.status == 411 ||
        reading.body.status == 413);
  check(reading.body.status != 0 || reading.body.length <= kMaxBodyBytes);

  const tavik::GuardRequest guard = tavik::guard_request_from_head(head.method, bytes_of_head);
  check(guard.host == reading.host && guard.has_origin == reading.has_origin &&
        guard.origin == reading.origin && guard.sec_fetch_site == reading.sec_fetch_site);
  check_form(reading, fuzz::upper_names(bytes_of_head));
  check_form(reading, fuzz::lf_only(bytes_of_head));
  return 0;
}
