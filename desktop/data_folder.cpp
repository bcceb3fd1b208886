#include "desktop/data_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace tavik {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr const char* kFolderName = "Quillop";
constexpr const char* kOlderFolderName = "Tavik";

std::string data_home() {
  // A relative XDG_DATA_HOME is invalid and ignored, as the XDG rules say.
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return data;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share";
  const passwd* entry = ::getpwuid(::getuid());
  if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
    return std::string(entry->pw_dir) + "/.local/share";
  }
  return std::string();
}

bool is_folder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool make_folder_levels(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string level = path.substr(0, slash);
    if (::mkdir(level.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

std::string data_folder(bool* legacy) {
  if (legacy != nullptr) *legacy = false;
  std::string base = data_home();
  if (base.empty()) return std::string();
  std::string fresh = base + "/" + kFolderName;
  std::string older = base + "/" + kOlderFolderName;
  if (!is_folder(fresh) && is_folder(older)) {
    if (legacy != nullptr) *legacy = true;
    return older;
  }
  return fresh;
}

std::string enter_data_folder(const std::string& folder) {
  if (folder.empty()) return std::string();
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  if (error) return std::string();
  std::string path = absolute.lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (!make_folder_levels(path)) return std::string();
  if (::chdir(path.c_str()) != 0) return std::string();
  return path;
}

}  // namespace tavik
