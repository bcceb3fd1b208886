#include "platform/curl_support.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "core/platform_services.h"
#include "platform/process_pipe.h"

namespace sim {
namespace {

constexpr size_t kStatusOutputBytes = 31;

std::mutex& curl_path_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& curl_path_slot() {
  static std::string path = "curl";
  return path;
}

bool is_header_byte(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case ' ': case '(': case ')': case ',': case '-': case '.': case '/': case ':': case ';':
      return true;
    default:
      return false;
  }
}

}  // namespace

void set_curl_path(const std::string& path) {
  std::lock_guard<std::mutex> lock(curl_path_mutex());
  curl_path_slot() = path.empty() ? "curl" : path;
}

std::string curl_path() {
  std::lock_guard<std::mutex> lock(curl_path_mutex());
  return curl_path_slot();
}

std::string curl_config_quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\r' || c == '\n') continue;
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string sanitize_header_value(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (is_header_byte(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

std::string read_file_to_string(const std::string& path) {
  std::string out;
  read_file_limited(path, UINT64_MAX, out);
  return out;
}

bool read_file_limited(const std::string& path, uint64_t max_bytes, std::string& out) {
  out.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  struct stat info {};
  if (fstat(fd, &info) != 0 || static_cast<uint64_t>(info.st_size) > max_bytes) {
    close(fd);
    return false;
  }
  out.reserve(static_cast<size_t>(info.st_size));
  char block[8192];
  for (;;) {
    ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // The file may grow while it is read; the limit still holds.
    if (out.size() + static_cast<size_t>(n) > max_bytes) {
      close(fd);
      out.clear();
      return false;
    }
    out.append(block, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

std::string work_file_path(const std::string& name) {
  const std::string dir = sim_options().data_dir;
  mkdir(dir.c_str(), 0700);
  return dir + "/" + name;
}

bool write_private_file(const std::string& path, const std::string& content) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = fchmod(fd, 0600) == 0;
  size_t done = 0;
  while (ok && done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  return close(fd) == 0 && ok;
}

int parse_status(const std::string& text) {
  int status = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    status = status * 10 + (c - '0');
    if (status > 999) return 0;
  }
  return status;
}

int read_curl_status(ProcessPipe& pipe, int* exit_code) {
  char buffer[kStatusOutputBytes + 1] = {};
  size_t n = pipe.read(buffer, kStatusOutputBytes);
  int code = pipe.wait();
  if (exit_code != nullptr) *exit_code = code;
  return parse_status(std::string(buffer, n));
}

void wipe(std::string& text) {
  explicit_bzero(text.data(), text.size());
  text.clear();
}

}  // namespace sim
