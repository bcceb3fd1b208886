/*
 * Runs the curl program and turns its outcome into a status and an error word. A request takes a
 * path from work_file_path() for the header dump, streams the body through run_curl(), reads and
 * removes the dump with take_dump_status(), then passes both results to curl_run_error(). The
 * program path is shared between threads and guarded by a mutex.
 */
#include "platform/curl_support.h"

#include <string.h>
#include <unistd.h>

#include <mutex>

#include "core/platform_services.h"
#include "platform/data_folder.h"
#include "platform/private_file.h"
#include "platform/process_pipe.h"

namespace sim {
namespace {

constexpr size_t kBlockBytes = 8192;
// curl's own header limit is about 300 KB per answer; a few redirects fit.
constexpr uint64_t kMaxHeaderDumpBytes = 1024 * 1024;
// A curl that is no longer read ends at its next write; this is for one
// that waits on a silent peer instead.
constexpr int kCurlStopGraceMs = 500;

std::mutex& curl_path_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Callers hold curl_path_mutex() while they use the reference.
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

// Each status line replaces the one before: "HTTP/1.1 301 Moved" followed by "HTTP/2 200" gives
// 200.
int last_status_line(const std::string& dump) {
  int status = 0;
  for_each_dump_line(dump, [&status](const std::string& line) {
    size_t blank = line.find(' ');
    if (line.compare(0, 5, "HTTP/") == 0 && blank != std::string::npos) {
      status = parse_status(line.substr(blank + 1));
    }
  });
  return status;
}

}  // namespace

// The order of the tests matters. A run cut short gets its exit code from curl.stop(), so
// too_large and refused are looked at before exit_code.
std::string curl_run_error(const CurlRun& run, int& status, const char* failed_word,
                           const char* no_answer_word) {
  if (!run.started) {
    status = 0;
    return "curl_missing";
  }
  if (run.too_large) {
    status = 0;
    return "too_large";
  }
  if (run.refused) return "aborted";
  if (run.exit_code != 0) {
    status = 0;
    return failed_word;
  }
  if (status == 0) return no_answer_word;
  return "";
}

const char* curl_exit_word(int exit_code) {
  constexpr int kCouldNotResolveProxy = 5;
  constexpr int kCouldNotResolveHost = 6;
  constexpr int kCouldNotConnect = 7;
  constexpr int kOperationTimedOut = 28;
  switch (exit_code) {
    case kCouldNotResolveProxy:
    case kCouldNotResolveHost:
    case kCouldNotConnect:
      return "connect";
    case kOperationTimedOut:
      return "timeout";
    default:
      return "network";
  }
}

void for_each_dump_line(const std::string& dump, const std::function<void(const std::string&)>& visit) {
  size_t pos = 0;
  while (pos < dump.size()) {
    size_t end = dump.find('\n', pos);
    // A last line without LF is still visited, while a final LF adds no empty line after it.
    if (end == std::string::npos) end = dump.size();
    visit(dump.substr(pos, end - pos));
    pos = end + 1;
  }
}

void set_curl_path(const std::string& path) {
  std::lock_guard<std::mutex> lock(curl_path_mutex());
  curl_path_slot() = path.empty() ? "curl" : path;
}

// Returns a copy, so the caller can use it after the lock is released.
std::string curl_path() {
  std::lock_guard<std::mutex> lock(curl_path_mutex());
  return curl_path_slot();
}

std::string curl_config_quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // A line break would end the configuration value early. Quotes and backslashes are kept, each
    // behind a backslash.
    if (c == '\r' || c == '\n') continue;
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// Other bytes are dropped, not replaced: "a_b@c" becomes "abc". Line breaks go too, so a value
// cannot begin another header.
std::string sanitize_header_value(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (is_header_byte(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

std::string work_file_path(const std::string& name) {
  const std::string dir = sim_options().data_dir;
  ensure_data_folder(dir);
  return dir + "/" + name;
}

CurlRun run_curl(const std::vector<std::string>& args, const std::string* config, uint64_t max_bytes,
                 const CurlReceiver& receive) {
  std::vector<std::string> command = {curl_path()};
  command.insert(command.end(), args.begin(), args.end());
  CurlRun run;
  ProcessPipe curl;
  curl.spawn(command, config);
  // The untouched defaults, started false and exit_code -1, lead to "curl_missing".
  if (!curl.running()) return run;
  run.started = true;
  char block[kBlockBytes];
  for (;;) {
    size_t n = curl.read(block, sizeof block);
    if (n == 0) break;
    // Checked before the block is passed on. With a limit of 10000 and full blocks, the first 8192
    // bytes pass and the second block stops the run; a body of exactly 10000 bytes is accepted.
    if (run.bytes + n > max_bytes) {
      run.too_large = true;
      break;
    }
    run.bytes += n;
    if (!receive(block, n)) {
      run.refused = true;
      break;
    }
  }
  // wait() suits a body read to its end. After an early break curl may still be waiting on its
  // peer, so it is stopped after a short grace.
  run.exit_code = (run.too_large || run.refused) ? curl.stop(kCurlStopGraceMs) : curl.wait();
  return run;
}

int take_dump_status(const std::string& dump_path, std::string* dump) {
  std::string text;
  int status = 0;
  if (read_private_file(dump_path, kMaxHeaderDumpBytes, text) == FileRead::Ok) {
    status = last_status_line(text);
    if (dump != nullptr) dump->swap(text);
  }
  // Removed even when reading failed, so no dump is left for a later request. In that case the
  // status is 0 and *dump is unchanged.
  unlink(dump_path.c_str());
  return status;
}

int parse_status(const std::string& text) {
  int status = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    status = status * 10 + (c - '0');
    // "404 Not Found" stops at the blank with 404, "2000" yields 0. Leaving here also keeps the
    // sum from overflowing.
    if (status > 999) return 0;
  }
  return status;
}

void wipe(std::string& text) {
  // Unlike memset, explicit_bzero is not optimised away. It comes before clear(), which sets
  // size() to 0.
  explicit_bzero(text.data(), text.size());
  text.clear();
}

}  // namespace sim
