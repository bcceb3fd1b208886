/*
 * Finds base folders from the environment, accepting only absolute paths, so that no result
 * depends on the current directory.
 */
#include "desktop/process/xdg_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/user_environment.h"

namespace tavik {
namespace {

std::string home_folder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  // Reached when HOME is unset, empty or relative; the entry is static storage, so its path is
  // returned as a copy.
  const passwd* entry = ::getpwuid(::getuid());
  if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') return entry->pw_dir;
  return std::string();
}

}  // namespace

std::string xdg_folder(const char* variable, const char* below_home) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  std::string home = home_folder();
  // Only this fallback appends below_home: HOME=/home/u with ".config" gives "/home/u/.config".
  return home.empty() ? std::string() : home + "/" + below_home;
}

std::string session_runtime_folder() {
  std::string folder = sim::user_variable("XDG_RUNTIME_DIR");
  return folder.starts_with('/') ? folder : std::string();
}

}  // namespace tavik
