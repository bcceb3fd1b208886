/*
 * Manages the desktop entry that starts the program with the session. Its path comes from the
 * config folder, and an empty path makes reading and writing fail early. Turning it on quotes the
 * running program's path into a command and replaces the whole file; turning it off deletes the
 * file. Whether it is on is judged by the file being readable, not by its content.
 */
#include "desktop/process/autostart.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "desktop/process/xdg_folders.h"
#include "platform/private_file.h"
#include "platform/program_path.h"

namespace tavik {
namespace {

constexpr size_t kMaxEntryBytes = 65536;
constexpr std::string_view kExecKey = "Exec=";

std::string autostart_folder() {
  std::string config = xdg_folder("XDG_CONFIG_HOME", ".config");
  return config.empty() ? std::string() : config + "/autostart";
}

}  // namespace

std::string autostart_entry_path() {
  std::string folder = autostart_folder();
  return folder.empty() ? std::string() : folder + "/quillop.desktop";
}

std::string autostart_command(const std::string& program) {
  std::string quoted = "\"";
  for (char c : program) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Tested as unsigned, since a signed char would make UTF-8 bytes negative and so less than
    // 0x20.
    if (byte < 0x20 || byte == 0x7f) return std::string();
    // Inside quotes, these four take a backslash; the file's own string
    // escaping then doubles every backslash once more.
    if (c == '"' || c == '`' || c == '$') {
      // Two backslashes reach the file: /opt/a$b becomes /opt/a\\$b.
      quoted += "\\\\";
      quoted += c;
    } else if (c == '\\') {
      // Four reach the file for each one in the path: doubled by the quoting, then doubled again
      // by the string escaping.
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
  if (path.empty() || sim::read_private_file(path, kMaxEntryBytes, text) != sim::FileRead::Ok) {
    return false;
  }
  if (command == nullptr) return true;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    // The first matching line wins; substr clamps, so shorter lines simply do not match.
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
  if (!on) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
  // Built before any folder is made, so a path that cannot be quoted leaves the disk unchanged.
  std::string exec = autostart_command(sim::program_path());
  if (exec.empty()) return false;
  std::string config = xdg_folder("XDG_CONFIG_HOME", ".config");
  // The parent comes first, then the autostart folder inside it.
  if (sim::make_private_folder(config) == sim::FolderMade::Failed) return false;
  if (sim::make_private_folder(folder) == sim::FolderMade::Failed) return false;
  std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Quillop\n"
      "Exec=" + exec + "\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  return sim::replace_private_file(path, entry);
}

}  // namespace tavik
