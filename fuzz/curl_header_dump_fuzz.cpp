// libFuzzer entry: any bytes as the header dump curl writes with -D. The
// dump is read back whole and removed; its status is that of the last
// answer, whether lines end in CRLF or LF and whatever redirect came first.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/curl_support.h"
#include "platform/private_file.h"

namespace {

constexpr const char* kRedirect = "HTTP/1.1 301 Moved Permanently\r\nLocation: /there\r\n\r\n";

void check(bool condition) {
  if (!condition) std::abort();
}

char g_folder[] = "/tmp/curl_header_dump_fuzz.XXXXXX";

const std::string& dump_path() {
  static const std::string path = [] {
    if (mkdtemp(g_folder) == nullptr) std::abort();
    std::atexit([] { ::rmdir(g_folder); });
    return std::string(g_folder) + "/headers";
  }();
  return path;
}

int status_of(const std::string& text, std::string* dump = nullptr) {
  if (!sim::write_private_file(dump_path(), text)) std::abort();
  const int status = sim::take_dump_status(dump_path(), dump);
  check(::access(dump_path().c_str(), F_OK) != 0);
  return status;
}

std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string dump;
  const int status = status_of(text, &dump);
  check(dump == text);
  check(status >= 0 && status <= 999);
  check(status_of(with_crlf(text)) == status);
  if (status != 0) check(status_of(kRedirect + text) == status);

  std::string joined;
  sim::for_each_dump_line(text, [&joined](const std::string& line) {
    check(line.find('\n') == std::string::npos);
    joined += line + '\n';
  });
  check(joined == text || joined == text + '\n');
  return 0;
}
