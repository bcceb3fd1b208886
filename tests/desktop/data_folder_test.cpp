/*
 * Checks how the data folder is chosen from the environment and the folders already there, and how
 * entering it creates it and changes the working directory.
 */
#include "desktop/process/data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include "tests/desktop/shell_fixture.h"

namespace tavik {
namespace {

class DataFolder : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    saved_cwd_ = std::filesystem::current_path();
  }
  void TearDown() override {
    // The working directory belongs to the whole process, so it is put back before the base class
    // tears down.
    std::filesystem::current_path(saved_cwd_);
    ShellTest::TearDown();
  }
  std::filesystem::path saved_cwd_;
};

TEST_F(DataFolder, TheOlderFolderIsUsedOnlyWhenTheNewOneIsMissing) {
  // Starts as true so that a call which failed to write the flag would be noticed.
  bool legacy = true;
  EXPECT_EQ(data_folder(&legacy), path("data/Quillop"));
  EXPECT_FALSE(legacy);

  std::filesystem::create_directories(path("data/Tavik"));
  EXPECT_EQ(data_folder(&legacy), path("data/Tavik"));
  EXPECT_TRUE(legacy);

  std::filesystem::create_directories(path("data/Quillop"));
  EXPECT_EQ(data_folder(&legacy), path("data/Quillop"));
  EXPECT_FALSE(legacy);
}

TEST_F(DataFolder, WithoutXdgDataHomeTheHomeFolderDecides) {
  // A relative XDG_DATA_HOME is passed over in favour of HOME.
  set_env("XDG_DATA_HOME", "not/absolute");
  set_env("HOME", path("home"));
  EXPECT_EQ(data_folder(), path("home/.local/share/Quillop"));
}

TEST_F(DataFolder, EnteringMakesTheFolderAbsoluteCreatesItAndMovesThere) {
  std::filesystem::current_path(root_);
  std::string entered = enter_data_folder("some/../nested/data/", true);
  EXPECT_EQ(entered, path("nested/data"));
  EXPECT_EQ(std::filesystem::current_path(), path("nested/data"));
  struct stat info {};
  // The parent folder is checked too: folders created on the way are also closed to other users.
  ASSERT_EQ(stat(path("nested").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(DataFolder, AFolderThatCannotBeMadeFails) {
  // A plain file where a parent folder should be makes creation fail.
  write_file(path("plain"), "a file");
  EXPECT_EQ(enter_data_folder(path("plain/data"), true), "");
  EXPECT_EQ(enter_data_folder("", false), "");
  EXPECT_EQ(std::filesystem::current_path(), saved_cwd_);
}

}  // namespace
}  // namespace tavik
