/*
 * Keeps the paths to delete at the end in process-wide lists, under one mutex that a RuntimeWrite
 * holds for its whole life.
 */
#include "desktop/process/runtime_files.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace tavik {
namespace {

std::mutex g_runtime_mutex;
std::vector<std::string> g_runtime_paths;
std::vector<std::string> g_runtime_leftovers;
bool g_runtime_removed = false;

}  // namespace

void name_runtime_files(std::vector<std::string> paths) {
  std::lock_guard<std::mutex> lock(g_runtime_mutex);
  // Leftovers named earlier stay.
  g_runtime_paths = std::move(paths);
}

void name_runtime_leftover(std::string path) {
  std::lock_guard<std::mutex> lock(g_runtime_mutex);
  g_runtime_leftovers.push_back(std::move(path));
}

void remove_runtime_files() {
  std::lock_guard<std::mutex> lock(g_runtime_mutex);
  for (const std::string& path : g_runtime_paths) {
    // A path that fails does not keep the later ones from removal.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);  // a link goes, not what it names
  }
  g_runtime_paths.clear();
  // rmdir removes neither a folder that holds anything nor a link.
  for (const std::string& path : g_runtime_leftovers) ::rmdir(path.c_str());
  g_runtime_leftovers.clear();
  // Never reset; set under the lock, so a waiting RuntimeWrite sees it.
  g_runtime_removed = true;
}

// The mutex is not recursive: a thread that holds a RuntimeWrite must not call the functions
// above.
RuntimeWrite::RuntimeWrite() : lock_(g_runtime_mutex) {}

bool RuntimeWrite::allowed() const { return !g_runtime_removed; }

}  // namespace tavik
