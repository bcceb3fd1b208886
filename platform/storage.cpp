#include <unistd.h>

#include <string>

#include "core/platform_services.h"
#include "platform/data_folder.h"
#include "platform/private_file.h"
#include "platform/save_gate.h"

namespace sim {

namespace {

constexpr size_t kMaxKeyLength = 32;
// Far above any document the program writes; a planted giant is not read.
constexpr uint64_t kMaxDocumentBytes = 4u * 1024 * 1024;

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

}  // namespace

std::string storage_path(const std::string& key) {
  if (!is_valid_key(key)) return std::string();
  return sim_options().data_dir + "/" + key + ".json";
}

bool storage_read(const std::string& key, std::string& out) {
  std::string path = storage_path(key);
  if (path.empty()) return false;
  switch (read_private_file(path, kMaxDocumentBytes, out)) {
    case FileRead::Ok:
      return true;
    case FileRead::Refused:
      log_printf("storage: %s.json is not a plain file, not read\n", key.c_str());
      return false;
    case FileRead::TooLarge:
      log_printf("storage: %s.json is larger than %u bytes, not read\n", key.c_str(),
                 static_cast<unsigned>(kMaxDocumentBytes));
      return false;
    default:
      return false;
  }
}

bool storage_write(const std::string& key, const std::string& content) {
  std::string path = storage_path(key);
  if (path.empty() || content.size() > kMaxDocumentBytes) return false;
  const SaveTurn turn;
  if (!turn.open()) return false;
  ensure_data_folder(sim_options().data_dir);  // usually exists already
  return replace_private_file(path, content);
}

bool storage_remove(const std::string& key) {
  std::string path = storage_path(key);
  const SaveTurn turn;
  if (path.empty() || !turn.open()) return false;
  return ::unlink(path.c_str()) == 0;
}

}  // namespace sim
