/*
 * Lets tests run curl code without a network, and adds small file helpers. A FakeCurl builds a
 * temporary folder, installs a script as curl and points the global curl path and data folder
 * there; answer() writes the files the script replies from, and the accessors read what it
 * recorded. Answers must be set before a request starts, and recordings read after it has ended.
 */
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/platform_services.h"
#include "platform/curl_support.h"

namespace sim::testing {

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline unsigned file_mode(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// A temporary data folder and a fake curl (tests/platform/data/fake_curl.sh)
// that answers from files and records its arguments and standard input.
class FakeCurl {
 public:
  FakeCurl() {
    char pattern[] = "/tmp/quillop-net-XXXXXX";
    // mkdtemp writes the chosen name into pattern itself, so on success the array holds the real
    // path. Only the bin folder is created below; the data folder does not exist yet.
    root_ = mkdtemp(pattern) != nullptr ? pattern : "/tmp/quillop-net-failed";
    curl_dir_ = root_ + "/bin";
    data_dir_ = root_ + "/data";
    std::filesystem::create_directories(curl_dir_);
    const std::string script = curl_dir_ + "/curl";
    std::filesystem::copy_file(QUILLOP_TEST_DATA "/fake_curl.sh", script);
    chmod(script.c_str(), 0755);
    set_curl_path(script);
    saved_data_dir_ = sim_options().data_dir;
    sim_options().data_dir = data_dir_;
  }
  // The data folder goes back to its saved value, but the curl path is cleared rather than
  // restored, so an object nested inside another would leave the outer one without its script.
  ~FakeCurl() {
    set_curl_path("");
    sim_options().data_dir = saved_data_dir_;
    std::filesystem::remove_all(root_);
  }

  // An answer with no headers or body file leaves that file out.
  void answer(const std::string& status, int exit_code, const std::string& headers = "",
              const std::string& body = "", bool with_body = true) const {
    write_text(curl_dir_ + "/status", status);
    write_text(curl_dir_ + "/exit", std::to_string(exit_code));
    write_text(curl_dir_ + "/headers", headers);
    // Deleting first matters when an earlier answer had a body: otherwise with_body = false would
    // leave the old one in place. An empty body with with_body = true still makes a file.
    std::filesystem::remove(curl_dir_ + "/body");
    if (with_body) write_text(curl_dir_ + "/body", body);
  }

  std::vector<std::string> args() const { return lines(curl_dir_ + "/args"); }
  std::vector<std::string> listing() const { return lines(curl_dir_ + "/listing"); }
  std::string stdin_text() const { return read_text(curl_dir_ + "/stdin"); }
  bool ran() const { return std::filesystem::exists(curl_dir_ + "/args"); }
  const std::string& data_dir() const { return data_dir_; }
  std::string data_file(const std::string& name) const { return data_dir_ + "/" + name; }
  std::vector<std::string> data_files() const {
    std::vector<std::string> names;
    // Iterating over a missing folder would throw, so it counts as empty. The order of the names
    // is unspecified.
    if (!std::filesystem::exists(data_dir_)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(data_dir_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

 private:
  static std::vector<std::string> lines(const std::string& path) {
    std::vector<std::string> out;
    std::istringstream in(read_text(path));
    // A final newline adds no empty entry: "-q\n-s\n" gives two strings, and a missing file gives
    // none.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  std::string root_;
  std::string curl_dir_;
  std::string data_dir_;
  std::string saved_data_dir_;
};

// Polls until the worker has finished (a few milliseconds with the fake).
template <typename Transport, typename Result>
bool wait_result(Transport& transport, Result& result) {
  // The steady clock keeps the 20 second limit unaffected by changes to the wall clock.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < give_up) {
    if (transport.poll(result)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace sim::testing
