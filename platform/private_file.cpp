#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace sim {
namespace {

constexpr size_t kReadBlockBytes = 16384;
constexpr const char* kSiblingSuffix = ".neu";

bool write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    content.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// O_EXCL after the unlink: a link or FIFO planted in between makes the
// open fail instead of redirecting the write.
FileDescriptor create_fresh(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return FileDescriptor();
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           kPrivateFileMode));
  // The umask may only narrow the mode; this makes it exact.
  if (fd.valid() && ::fchmod(fd.get(), kPrivateFileMode) != 0) return FileDescriptor();
  return fd;
}

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes a rename durable. Some file systems cannot sync a folder (EINVAL);
// the rename has happened there all the same.
bool sync_folder(const std::string& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return false;
  return ::fsync(fd.get()) == 0 || errno == EINVAL;
}

}  // namespace

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool FileDescriptor::close() {
  if (fd_ < 0) return true;
  // Linux releases the descriptor even when close reports EINTR.
  bool ok = ::close(std::exchange(fd_, -1)) == 0;
  return ok;
}

FileRead read_private_file(const std::string& path, uint64_t max_bytes, std::string& out) {
  // Non-blocking, so that opening a FIFO returns at once; fstat then refuses it.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) return FileRead::Missing;
    return errno == ELOOP ? FileRead::Refused : FileRead::Failed;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return FileRead::Failed;
  if (!S_ISREG(info.st_mode)) return FileRead::Refused;
  if (static_cast<uint64_t>(info.st_size) > max_bytes) return FileRead::TooLarge;

  std::string content;
  content.reserve(static_cast<size_t>(info.st_size));
  char block[kReadBlockBytes];
  for (;;) {
    ssize_t n = ::read(fd.get(), block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileRead::Failed;
    if (n == 0) break;
    // The file may grow while it is read; the limit still holds.
    if (content.size() + static_cast<size_t>(n) > max_bytes) return FileRead::TooLarge;
    content.append(block, static_cast<size_t>(n));
  }
  out.swap(content);
  return FileRead::Ok;
}

bool write_private_file(const std::string& path, std::string_view content) {
  FileDescriptor fd = create_fresh(path);
  if (!fd.valid()) return false;
  bool ok = write_all(fd.get(), content);
  return fd.close() && ok;
}

bool write_new_file_at(int folder_fd, const std::string& name, std::string_view content) {
  constexpr int kFresh = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  FileDescriptor fd(::openat(folder_fd, name.c_str(), kFresh, kPrivateFileMode));
  if (!fd.valid() || ::fchmod(fd.get(), kPrivateFileMode) != 0) return false;
  bool ok = write_all(fd.get(), content);
  return fd.close() && ok;
}

bool replace_private_file(const std::string& path, std::string_view content) {
  const std::string sibling = path + kSiblingSuffix;
  FileDescriptor fd = create_fresh(sibling);
  if (!fd.valid()) return false;
  bool ok = write_all(fd.get(), content) && ::fsync(fd.get()) == 0;
  ok = fd.close() && ok;
  if (!ok) return false;
  if (::rename(sibling.c_str(), path.c_str()) != 0) return false;
  return sync_folder(folder_of(path));
}

FolderMade make_private_folder(const std::string& path) {
  if (::mkdir(path.c_str(), kPrivateFolderMode) == 0) {
    ::chmod(path.c_str(), kPrivateFolderMode);
    return FolderMade::Created;
  }
  struct stat info {};
  if (errno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return FolderMade::Existed;
  }
  return FolderMade::Failed;
}

bool readable_by_others(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0077) != 0;
}

}  // namespace sim
