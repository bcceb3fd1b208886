#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

// Files that only this user may read: stored documents, curl work files and
// exported pictures and sounds. Nothing here follows a symbolic link at the
// last step of a path, blocks on a FIFO or device, or reads without a bound.
namespace sim {

inline constexpr mode_t kPrivateFileMode = 0600;
inline constexpr mode_t kPrivateFolderMode = 0700;

// An open descriptor, closed when it goes.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { close(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // False when the kernel reports a failed close (a lost delayed write).
  bool close();

 private:
  int fd_ = -1;
};

enum class FileRead : uint8_t {
  Ok,
  Missing,   // nothing at that path
  Refused,   // a link, FIFO, device or folder
  TooLarge,  // more than the allowed bytes
  Failed,    // opening or reading failed otherwise
};

// Reads a regular file whole; `out` is written only on Ok.
FileRead read_private_file(const std::string& path, uint64_t max_bytes, std::string& out);

// Creates the file afresh (whatever stood at the path is removed first) with
// mode 0600 and writes the content. For work files that need no atomicity.
bool write_private_file(const std::string& path, std::string_view content);

// Creates the file `name` in the open folder `folder_fd`, where nothing may
// stand (a link there fails it too), with mode 0600 and the content.
bool write_new_file_at(int folder_fd, const std::string& name, std::string_view content);

// Replaces the file atomically: the content goes to the ".neu" sibling (a
// stale one is removed first), is synced, renamed over the file, and the
// folder is synced. A reader sees the whole old or the whole new file.
bool replace_private_file(const std::string& path, std::string_view content);

enum class FolderMade : uint8_t { Created, Existed, Failed };

// Creates one folder level with mode 0700; an existing folder is left as it is.
FolderMade make_private_folder(const std::string& path);

// True when a folder (or file) can be read or entered by group or others.
bool readable_by_others(const std::string& path);

}  // namespace sim
