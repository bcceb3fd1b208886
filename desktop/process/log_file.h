#pragma once

#include <cstdint>
#include <unistd.h>

// The log file "quillop.log" in the data folder. The process's error stream
// (where every log line goes) is pointed at it; each call below works on
// the descriptor it is given, the error stream unless a test says otherwise.
namespace tavik {

inline constexpr const char* kLogFileName = "quillop.log";
inline constexpr int64_t kLogRestartBytes = 262144;

// Appends to the log file in the current directory.
bool open_log(int stream_fd = STDERR_FILENO);

// Starts the log file empty. The new file is opened first, so a failure
// leaves the stream where it was.
bool restart_log(int stream_fd = STDERR_FILENO);

// True when the file behind the stream has grown over kLogRestartBytes.
bool log_too_large(int stream_fd = STDERR_FILENO);

}  // namespace tavik
