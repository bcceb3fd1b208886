/*
 * Picks the data folder from the environment or the user database and creates it with private
 * access. ensure_data_folder() compares a path with the default to decide between full preparation
 * and creating a single level.
 */
#include "platform/data_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "core/platform_services.h"
#include "platform/private_file.h"

namespace sim {
namespace {

constexpr const char* kFolderName = "Quillop";

std::string home_folder() {
  const char* home = std::getenv("HOME");
  // A relative HOME is passed over in favour of the user database entry.
  if (home != nullptr && home[0] == '/') return home;
  const passwd* entry = getpwuid(getuid());
  if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') return entry->pw_dir;
  return std::string();
}

bool make_folder_levels(const std::string& path) {
  // The search starts behind the root slash: "/a/b/c" makes "/a" and "/a/b" here, and the folder
  // itself after the loop.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (make_private_folder(path.substr(0, slash)) == FolderMade::Failed) return false;
  }
  return make_private_folder(path) != FolderMade::Failed;
}

}  // namespace

std::string default_data_dir() {
  // A relative XDG_DATA_HOME is invalid and ignored, as the XDG rules say.
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && data_home[0] == '/') return std::string(data_home) + "/" + kFolderName;
  std::string home = home_folder();
  if (home.empty()) return std::string();
  return home + "/.local/share/" + kFolderName;
}

bool prepare_data_folder(const std::string& path, bool named_by_user) {
  if (path.empty() || !make_folder_levels(path)) return false;
  // Sets the mode explicitly, since the folder may have existed with wider access.
  if (!named_by_user) return ::chmod(path.c_str(), kPrivateFolderMode) == 0;
  return true;
}

void warn_if_shared(const std::string& path, int terminal_fd) {
  if (!readable_by_others(path)) return;
  const std::string line = "storage: data folder " + path + " can be read by other users\n";
  log_printf("%s", line.c_str());
  if (terminal_fd >= 0) (void)!::write(terminal_fd, line.data(), line.size());
}

bool ensure_data_folder(const std::string& path) {
  // The texts are compared, so another spelling of the default folder gets one level only.
  if (!path.empty() && path == default_data_dir()) return prepare_data_folder(path, false);
  return make_private_folder(path) != FolderMade::Failed;
}

}  // namespace sim
