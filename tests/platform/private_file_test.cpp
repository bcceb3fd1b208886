/*
 * Checks files and folders that only their owner may use: replacing, writing and reading files,
 * and creating or tightening the data folder. Each fixture test gets a fresh temporary folder,
 * first plants loose modes, links, FIFOs or leftovers in it, then calls the function and looks at
 * content and mode. The umask and XDG_DATA_HOME belong to the whole process, so tests that change
 * them put them back.
 */
#include "platform/private_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fake_curl.h"
#include "platform/data_folder.h"

namespace sim {
namespace {

namespace fs = std::filesystem;
using testing::file_mode;
using testing::read_text;
using testing::write_text;

// Puts XDG_DATA_HOME back as it was.
class ScopedXdgDataHome {
 public:
  ScopedXdgDataHome() {
    const char* value = std::getenv("XDG_DATA_HOME");
    // Remembers whether the variable existed, since unset and empty are different states to
    // restore.
    had_ = value != nullptr;
    // Copied, because the pointer from getenv() may no longer hold the old value after setenv().
    if (had_) saved_ = value;
  }
  // Running in a destructor, the restore also happens when a failed ASSERT leaves the test early.
  ~ScopedXdgDataHome() {
    if (had_) {
      setenv("XDG_DATA_HOME", saved_.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }

 private:
  bool had_ = false;
  std::string saved_;
};

class PrivateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quillop-private-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string file(const std::string& name) const { return root_ + "/" + name; }

  std::string root_;
};

TEST_F(PrivateFile, ReplaceWritesOwnerOnlyAndLeavesNoSibling) {
  write_text(file("doc.json"), "old");
  chmod(file("doc.json").c_str(), 0644);
  // A leftover from an interrupted replacement. Neither its content nor its loose mode may end up
  // in the new file.
  write_text(file("doc.json.neu"), "stale and loose");
  chmod(file("doc.json.neu").c_str(), 0666);
  // With an empty mask the 0600 below has to come from the function itself, not from the umask of
  // whoever runs the tests.
  const mode_t saved = umask(0);
  ASSERT_TRUE(replace_private_file(file("doc.json"), "new"));
  umask(saved);
  EXPECT_EQ(read_text(file("doc.json")), "new");
  EXPECT_EQ(file_mode(file("doc.json")), 0600u);
  EXPECT_FALSE(fs::exists(file("doc.json.neu")));
}

// A link or FIFO planted at the file or at its sibling is never followed
// and never blocks; what the link points at stays as it was.
TEST_F(PrivateFile, PlantedLinksAndFifosAreReplacedNotFollowed) {
  write_text(file("target"), "precious");
  // The second round plants the link at the sibling, while doc.json is the regular file left by
  // the first.
  for (const char* planted : {"doc.json", "doc.json.neu"}) {
    // Creating a link fails if the name is taken. Removing a link takes away the link, not its
    // target.
    fs::remove(file(planted));
    fs::create_symlink(file("target"), file(planted));
    ASSERT_TRUE(replace_private_file(file("doc.json"), "mine")) << planted;
    EXPECT_EQ(read_text(file("target")), "precious") << planted;
    EXPECT_FALSE(fs::is_symlink(file("doc.json"))) << planted;
    EXPECT_EQ(read_text(file("doc.json")), "mine");
  }
  // Opening a FIFO for writing waits for a reader, so a function that simply opened this sibling
  // would hang here.
  ASSERT_EQ(mkfifo(file("doc.json.neu").c_str(), 0600), 0);
  ASSERT_TRUE(replace_private_file(file("doc.json"), "after fifo"));
  EXPECT_EQ(read_text(file("doc.json")), "after fifo");

  // The same rule for write_private_file().
  fs::create_symlink(file("target"), file("work.cfg"));
  ASSERT_TRUE(write_private_file(file("work.cfg"), "config"));
  EXPECT_EQ(read_text(file("target")), "precious");
  EXPECT_EQ(file_mode(file("work.cfg")), 0600u);
}

TEST_F(PrivateFile, ReadTakesRegularFilesWithinTheLimitOnly) {
  write_text(file("target"), "secret");
  fs::create_symlink(file("target"), file("link"));
  ASSERT_EQ(mkfifo(file("fifo").c_str(), 0600), 0);
  fs::create_directory(file("folder"));
  // The limit is inclusive: 100 bytes pass with a limit of 100 and are too large for 99.
  write_text(file("sized"), std::string(100, 'x'));
  struct Case {
    std::string name;
    uint64_t limit;
    FileRead expected;
  };
  const Case cases[] = {
      {"sized", 100, FileRead::Ok},       {"sized", 99, FileRead::TooLarge},
      {"link", 100, FileRead::Refused},   {"fifo", 100, FileRead::Refused},
      {"folder", 100, FileRead::Refused}, {"missing", 100, FileRead::Missing},
  };
  const auto began = std::chrono::steady_clock::now();
  for (const Case& c : cases) {
    // A marker value: anything but Ok must leave the output as it was, with no partial content.
    std::string out = "unchanged";
    EXPECT_EQ(read_private_file(file(c.name), c.limit, out), c.expected) << c.name;
    EXPECT_EQ(out, c.expected == FileRead::Ok ? std::string(100, 'x') : "unchanged") << c.name;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));  // the FIFO did not block
}

TEST_F(PrivateFile, FolderIsCreatedPrivateOnce) {
  // Cleared for the same reason as above: the 0700 must be asked for explicitly.
  const mode_t saved = umask(0);
  EXPECT_EQ(make_private_folder(file("data")), FolderMade::Created);
  umask(saved);
  EXPECT_EQ(file_mode(file("data")), 0700u);
  EXPECT_EQ(make_private_folder(file("data")), FolderMade::Existed);
  // Only the last level is created, so a missing parent is a failure.
  EXPECT_EQ(make_private_folder(file("missing/data")), FolderMade::Failed);
  write_text(file("plain"), "");
  // A name taken by a regular file does not count as an existing folder.
  EXPECT_EQ(make_private_folder(file("plain")), FolderMade::Failed);
}

TEST_F(PrivateFile, DataFolderOfOurOwnIsTightenedOneTheUserNamedIsOnlyReported) {
  fs::create_directory(file("own"));
  chmod(file("own").c_str(), 0755);
  // The flag says whether the user named the folder. With false 0755 is tightened to 0700, with
  // true the mode stays.
  ASSERT_TRUE(prepare_data_folder(file("own"), false));
  EXPECT_EQ(file_mode(file("own")), 0700u);

  fs::create_directory(file("named"));
  chmod(file("named").c_str(), 0755);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(prepare_data_folder(file("named"), true));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // no log yet to say it in
  EXPECT_EQ(file_mode(file("named")), 0755u);

  // Once the log is open: the line goes to the log and to the terminal.
  const std::string line = "storage: data folder " + file("named") + " can be read by other users\n";
  // A plain file takes the place of the terminal, so that what is written to the descriptor can be
  // read back.
  const int terminal = ::open(file("terminal").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(terminal, 0);
  ::testing::internal::CaptureStderr();
  warn_if_shared(file("named"), terminal);
  // This folder was tightened to 0700 above and must add no line. The comparisons below expect
  // exactly one, the one for the named folder.
  warn_if_shared(file("own"), terminal);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), line);
  ::close(terminal);
  EXPECT_EQ(read_text(file("terminal")), line);

  // Here missing parents are created too, unlike with make_private_folder().
  ASSERT_TRUE(prepare_data_folder(file("a/b/c"), false));
  EXPECT_EQ(file_mode(file("a/b/c")), 0700u);
  EXPECT_FALSE(prepare_data_folder("", false));
}

// Storage and work files create the default folder in full, another one
// level at most.
TEST_F(PrivateFile, EnsureCreatesOnlyTheDefaultFolderWithItsParents) {
  ScopedXdgDataHome xdg;
  setenv("XDG_DATA_HOME", file("xdg/share").c_str(), 1);
  // The path is XDG_DATA_HOME plus the program's folder, so it counts as the default, and the
  // missing xdg and share are created as well.
  EXPECT_TRUE(ensure_data_folder(file("xdg/share/Quillop")));
  EXPECT_EQ(file_mode(file("xdg/share/Quillop")), 0700u);
  // Not the default, and two levels are missing. The call must fail without leaving the first
  // level behind.
  EXPECT_FALSE(ensure_data_folder(file("other/data")));
  EXPECT_FALSE(fs::exists(file("other")));
}

TEST(DataFolder, DefaultIsAlwaysAbsolute) {
  ScopedXdgDataHome xdg;
  setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(default_data_dir(), "/srv/data/Quillop");
  setenv("XDG_DATA_HOME", "relative/data", 1);  // invalid, so ignored
  std::string fallback = default_data_dir();
  EXPECT_EQ(fallback.front(), '/');
  // The part before depends on the user's home, so only the last 21 characters, the length of this
  // text, are compared.
  EXPECT_EQ(fallback.substr(fallback.size() - 21), "/.local/share/Quillop");
}

}  // namespace
}  // namespace sim
