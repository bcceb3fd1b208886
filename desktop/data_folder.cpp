/*
 * Chooses the folder for the program's data and makes it the working directory. data_folder only
 * picks a path and creates nothing; enter_data_folder creates the missing levels and changes into
 * the result, which affects relative paths in the whole process.
 */
#include "desktop/data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "desktop/xdg_folders.h"

namespace tavik {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr const char* kFolderName = "Quillop";
constexpr const char* kOlderFolderName = "Tavik";

bool is_folder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool make_folder_levels(const std::string& path) {
  // Starting at 1 skips the root slash: /a/b makes /a, then /a/b once no slash is left. EEXIST
  // also covers a plain file, which the later chdir rejects.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string level = path.substr(0, slash);
    if (::mkdir(level.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

std::string data_folder(bool* legacy) {
  if (legacy != nullptr) *legacy = false;
  std::string base = xdg_folder("XDG_DATA_HOME", ".local/share");
  if (base.empty()) return std::string();
  std::string fresh = base + "/" + kFolderName;
  std::string older = base + "/" + kOlderFolderName;
  // The older folder is used only while the new one does not exist; once both are there, the new
  // one wins.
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
