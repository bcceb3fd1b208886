/*
 * Gives each test a fresh folder under /tmp and an environment to change through set_env, which
 * notes the earlier values that TearDown restores.
 */
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

// A private temporary folder and environment variables that the test sets,
// both put back afterwards; the XDG variables point into the folder.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quillop-shell-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    set_env("XDG_DATA_HOME", root_ + "/data");
    set_env("XDG_CONFIG_HOME", root_ + "/config");
    set_env("XDG_RUNTIME_DIR", root_ + "/run");
    // Only run is made; data and config do not exist until something creates them.
    std::filesystem::create_directory(root_ + "/run");
  }

  void TearDown() override {
    for (auto& [name, value] : saved_env_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::filesystem::remove_all(root_);
  }

  void set_env(const std::string& name, const std::string& value) {
    // Only the first call for a name records its value: after TMPDIR is set twice, TearDown brings
    // back the one from before the test, not the first setting.
    if (!saved_env_.count(name)) {
      const char* old = getenv(name.c_str());
      // nullopt marks a variable that was unset, so that TearDown unsets it rather than leaving it
      // empty.
      saved_env_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name.c_str(), value.c_str(), 1);
  }

  std::string path(const std::string& name) const { return root_ + "/" + name; }

  static std::string read_file(const std::string& file) {
    // A file that cannot be opened reads as "", just like an empty one.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static void write_file(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }

  std::string root_;

 private:
  std::map<std::string, std::optional<std::string>> saved_env_;
};
