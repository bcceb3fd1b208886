/*
 * Turns start at login on and off through a desktop entry in the user's autostart folder, and
 * reports its state. The entry itself is the only record: it counts as on when a readable regular
 * file of limited size is there. Switching on builds the quoted command from the running program's
 * path, creates the folders and replaces the entry in one step; switching off deletes it.
 */
#include "desktop/autostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "desktop/xdg_folders.h"

namespace tavik {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kEntryMode = 0600;
constexpr size_t kMaxEntryBytes = 65536;
constexpr size_t kMaxProgramPathBytes = 4096;
constexpr std::string_view kExecKey = "Exec=";

std::string program_path() {
  char buffer[kMaxProgramPathBytes];
  // readlink adds no terminating zero, so the length it returns is what delimits the path.
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  // A full buffer may hold a cut path; never write a cut one.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return std::string();
  return std::string(buffer, static_cast<size_t>(length));
}

bool read_small_file(const std::string& path, std::string& out) {
  // O_NONBLOCK keeps the open from hanging on a FIFO, and O_NOFOLLOW refuses a symbolic link as
  // the last path component. The fstat check then admits regular files only.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<uint64_t>(info.st_size) <= kMaxEntryBytes;
  std::string text;
  char chunk[4096];
  while (ok) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    // The limit is checked again because the file can grow after fstat: 65536 bytes in total still
    // pass, one more fails. Testing n > 0 first keeps a read error of -1 from being cast to a huge
    // size.
    ok = n > 0 && text.size() + static_cast<size_t>(n) <= kMaxEntryBytes;
    if (ok) text.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  if (ok) out.swap(text);
  return ok;
}

// write may take only part of the text, so the view is shortened by what was taken until nothing
// is left.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The ".neu" sibling is written and synced, then renamed over the entry.
bool replace_file(const std::string& folder, const std::string& path, std::string_view text) {
  // It lies in the same folder, so the rename stays within one file system. A leftover is removed
  // first because O_EXCL would refuse an existing file.
  std::string temporary = path + ".neu";
  ::unlink(temporary.c_str());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                  kEntryMode);
  if (fd < 0) return false;
  bool ok = write_all(fd, text) && ::fsync(fd) == 0;
  // close stands on the left so that it runs even after a failed write; its own error also
  // prevents the rename, and the old entry then stays as it was.
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // Syncing the folder makes the rename itself durable. Failure here is ignored, as the new entry
  // is already in place.
  int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return true;
}

std::string autostart_folder() {
  std::string config = xdg_folder("XDG_CONFIG_HOME", ".config");
  return config.empty() ? std::string() : config + "/autostart";
}

}  // namespace

std::string autostart_entry_path() {
  std::string folder = autostart_folder();
  return folder.empty() ? std::string() : folder + "/quillop.desktop";
}

// For /opt/a$b the result is "/opt/a\\$b" --autostart, quotes included. A control byte gives an
// empty result, since a newline, for one, would end the Exec line early.
std::string autostart_command(const std::string& program) {
  std::string quoted = "\"";
  for (char c : program) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return std::string();
    // Inside quotes, these four take a backslash; the file's own string
    // escaping then doubles every backslash once more.
    if (c == '"' || c == '`' || c == '$') {
      quoted += "\\\\";
      quoted += c;
    } else if (c == '\\') {
      quoted += "\\\\\\\\";
    } else if (c == '%') {
      quoted += "%%";  // a lone % would start a field code
    } else {
      quoted += c;
    }
  }
  quoted += "\" --autostart";
  return quoted;
}

bool autostart_enabled(std::string* command) {
  if (command != nullptr) command->clear();
  std::string path = autostart_entry_path();
  std::string text;
  if (path.empty() || !read_small_file(path, text)) return false;
  if (command == nullptr) return true;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    // The first Exec line wins, and its value is handed over still quoted and escaped. Without
    // such a line the command stays empty, yet the entry counts as enabled.
    if (line.substr(0, kExecKey.size()) == kExecKey) {
      *command = std::string(line.substr(kExecKey.size()));
      break;
    }
    start = end + 1;
  }
  return true;
}

bool set_autostart(bool on) {
  std::string folder = autostart_folder();
  if (folder.empty()) return false;
  std::string path = folder + "/quillop.desktop";
  // An entry that is already missing counts as switched off.
  if (!on) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
  std::string exec = autostart_command(program_path());
  if (exec.empty()) return false;
  std::string config = xdg_folder("XDG_CONFIG_HOME", ".config");
  // mkdir creates one level at a time, so the configuration folder has to come before the
  // autostart folder inside it.
  if (::mkdir(config.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;
  if (::mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;
  std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Quillop\n"
      "Exec=" + exec + "\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  return replace_file(folder, path, entry);
}

}  // namespace tavik
