#pragma once

#include <cstdint>
#include <string>

// What the curl paths of the transports share: the program, the quoting of
// configuration values, the work files and the status code curl prints.
namespace sim {

// The curl program: "curl" from PATH unless set (tests use a fake script).
void set_curl_path(const std::string& path);
std::string curl_path();

// curl configuration value syntax; keeps the value on one line.
std::string curl_config_quote(const std::string& text);
// Keeps only A-Z a-z 0-9 space ( ) , - . / : ;
std::string sanitize_header_value(const std::string& text);

// Whole file, byte for byte; empty when it cannot be opened.
std::string read_file_to_string(const std::string& path);
// Like read_file_to_string, but a file longer than max_bytes is not read and
// gives false.
bool read_file_limited(const std::string& path, uint64_t max_bytes, std::string& out);

// Creates the data folder (one level) and returns data folder + "/" + name.
std::string work_file_path(const std::string& name);
// Creates or truncates a file readable by the owner only and writes content.
bool write_private_file(const std::string& path, const std::string& content);

// Reads what curl printed for "%{http_code}" (at most 31 bytes) and waits
// for it; 0 when the text does not start with a positive number.
class ProcessPipe;
int read_curl_status(ProcessPipe& pipe, int* exit_code = nullptr);
int parse_status(const std::string& text);

// Overwrites a string's bytes before it is released (tokens, addresses).
void wipe(std::string& text);

}  // namespace sim
