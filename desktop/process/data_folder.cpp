/*
 * Chooses the data folder and makes it the working directory. The older name is used only while
 * the new folder does not exist and the older one does.
 */
#include "desktop/process/data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/data_folder.h"

namespace tavik {
namespace {

constexpr const char* kOlderFolderName = "Tavik";

bool is_folder(const std::string& path) {
  struct stat info {};
  // stat follows links, so a link to a folder counts as one.
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string data_folder(bool* legacy) {
  if (legacy != nullptr) *legacy = false;
  std::string fresh = sim::default_data_dir();
  if (fresh.empty()) return std::string();
  // Keeps everything up to the last slash: /data/share/Quillop gives /data/share/Tavik.
  std::string older = fresh.substr(0, fresh.rfind('/') + 1) + kOlderFolderName;
  if (!is_folder(fresh) && is_folder(older)) {
    if (legacy != nullptr) *legacy = true;
    return older;
  }
  return fresh;
}

std::string enter_data_folder(const std::string& folder, bool named_by_user) {
  if (folder.empty()) return std::string();
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  if (error) return std::string();
  // Resolves dots by text alone: /a/b/../c/ becomes /a/c/, and the loop below drops the final
  // slash.
  std::string path = absolute.lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (!sim::prepare_data_folder(path, named_by_user)) return std::string();
  if (::chdir(path.c_str()) != 0) return std::string();
  return path;
}

}  // namespace tavik
