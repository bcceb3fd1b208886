#include "desktop/process/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace tavik {
namespace {

constexpr mode_t kLogMode = 0600;

// The new file takes the stream's descriptor number in one step, so lines
// written by worker threads meanwhile land in the old or the new file.
bool point_stream_at(int stream_fd, int flags) {
  int fd = ::open(kLogFileName, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | flags,
                  kLogMode);
  if (fd < 0) return false;
  bool ok = ::dup2(fd, stream_fd) == stream_fd;
  ::close(fd);
  return ok;
}

}  // namespace

bool open_log(int stream_fd) { return point_stream_at(stream_fd, 0); }

bool restart_log(int stream_fd) { return point_stream_at(stream_fd, O_TRUNC); }

bool log_too_large(int stream_fd) {
  struct stat info {};
  return ::fstat(stream_fd, &info) == 0 && info.st_size > kLogRestartBytes;
}

}  // namespace tavik
