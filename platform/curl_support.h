#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the curl paths of the transports share: the program, the quoting of
// configuration values, the work files, and a run that reads the body from
// curl's standard output under a size limit.
namespace sim {

// The curl program: "curl" from PATH unless set (tests use a fake script).
void set_curl_path(const std::string& path);
std::string curl_path();

// curl configuration value syntax; keeps the value on one line.
std::string curl_config_quote(const std::string& text);
// Keeps only A-Z a-z 0-9 space ( ) , - . / : ;
std::string sanitize_header_value(const std::string& text);

// Makes sure the data folder exists (ensure_data_folder) and returns
// data folder + "/" + name.
std::string work_file_path(const std::string& name);

// How one run of curl went. The body arrives on standard output.
struct CurlRun {
  bool started = false;
  bool too_large = false;  // the next block would have passed the limit
  bool refused = false;    // the receiver refused a block
  int exit_code = -1;
  uint64_t bytes = 0;      // passed to the receiver, a refused block included
};

using CurlReceiver = std::function<bool(const char* data, size_t length)>;

// Runs curl with the arguments (the program is added in front), the config
// text on its standard input when given, and passes the body in blocks of
// at most 8192 bytes to receive. A block that would pass max_bytes is not
// passed on; it, or a refused block, ends curl at once.
CurlRun run_curl(const std::vector<std::string>& args, const std::string* config, uint64_t max_bytes,
                 const CurlReceiver& receive);

// The transports' word for a curl run that ended with a non-zero exit code:
// "connect" when no connection came about (5, 6, 7), "timeout" when the
// time limit ended it (28), "network" for the rest (resets 52 and 56, TLS
// 35 and 60, a header block curl gave up on, and so on).
const char* curl_exit_word(int exit_code);

// The error word of a finished run, "" when curl brought an answer with the
// status (from the header dump). A status line seen before a failure counts
// for nothing (the headers may never have ended, or it was a proxy's answer
// to CONNECT), so status is cleared then; a refused block keeps it.
std::string curl_run_error(const CurlRun& run, int& status, const char* failed_word,
                           const char* no_answer_word);

// Calls visit with each LF-separated line of a header dump (a CR stays).
void for_each_dump_line(const std::string& dump, const std::function<void(const std::string&)>& visit);

// The status of the last "HTTP/" line of a header dump (after redirects the
// final answer counts); 0 when there is none. The dump is removed.
int take_dump_status(const std::string& dump_path, std::string* dump = nullptr);
int parse_status(const std::string& text);

// Overwrites a string's bytes before it is released (tokens, addresses).
void wipe(std::string& text);

}  // namespace sim
