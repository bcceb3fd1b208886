#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/platform_services.h"

namespace sim {

namespace {

constexpr size_t kMaxKeyLength = 32;
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kDocumentMode = 0600;
constexpr size_t kReadChunkBytes = 16384;

// Keys become file names, so only a small alphabet is let through: nothing
// that could climb out of the data folder or name a hidden file.
bool is_valid_key(const std::string& key) {
  if (key.empty() || key.size() > kMaxKeyLength) return false;
  for (char c : key) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool write_all(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool write_synced_file(const std::string& path, const std::string& content) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                  kDocumentMode);
  if (fd < 0) return false;
  // A sibling left behind with a wider mode keeps that mode through O_TRUNC.
  bool ok = ::fchmod(fd, kDocumentMode) == 0;
  ok = ok && write_all(fd, content);
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  return ok;
}

// Makes the rename itself durable. Some file systems cannot sync a folder
// (EINVAL); the rename has happened there all the same.
bool sync_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}

}  // namespace

std::string storage_path(const std::string& key) {
  if (!is_valid_key(key)) return std::string();
  return sim_options().data_dir + "/" + key + ".json";
}

bool storage_read(const std::string& key, std::string& out) {
  std::string path = storage_path(key);
  if (path.empty()) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  std::string content;
  char chunk[kReadChunkBytes];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    content.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  out.swap(content);
  return true;
}

bool storage_write(const std::string& key, const std::string& content) {
  std::string path = storage_path(key);
  if (path.empty()) return false;
  const std::string& folder = sim_options().data_dir;
  ::mkdir(folder.c_str(), kFolderMode);  // usually exists already
  std::string temporary = path + ".neu";
  if (!write_synced_file(temporary, content)) return false;
  if (::rename(temporary.c_str(), path.c_str()) != 0) return false;
  return sync_folder(folder);
}

bool storage_remove(const std::string& key) {
  std::string path = storage_path(key);
  if (path.empty()) return false;
  return ::unlink(path.c_str()) == 0;
}

}  // namespace sim
