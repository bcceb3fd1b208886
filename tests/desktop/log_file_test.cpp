/*
 * Tests a log that takes over an existing descriptor: after open_log, whatever is written to the
 * same descriptor number lands in the file. The fixture moves the working directory to its own
 * folder, where the log is then looked for, and starts the descriptor on /dev/null. Tests write
 * through that descriptor and read the file back by path.
 */
#include "desktop/process/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include "tests/desktop/shell_fixture.h"

namespace tavik {
namespace {

// The tests point a descriptor of their own at the log, never the real error stream.
class LogFile : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    saved_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    stream_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(stream_, 0);
  }
  void TearDown() override {
    close(stream_);
    // The working directory leaves root_ before the base fixture cleans up.
    std::filesystem::current_path(saved_cwd_);
    ShellTest::TearDown();
  }
  void write_line(const std::string& text) {
    // Adds no newline, so callers control the exact byte count.
    ASSERT_EQ(write(stream_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  std::filesystem::path saved_cwd_;
  int stream_ = -1;
};

TEST_F(LogFile, OpeningAppendsToWhatIsThere) {
  write_file(path(kLogFileName), "earlier\n");
  ASSERT_TRUE(open_log(stream_));
  write_line("later\n");
  EXPECT_EQ(read_file(path(kLogFileName)), "earlier\nlater\n");
}

TEST_F(LogFile, ANewLogIsPrivate) {
  ASSERT_TRUE(open_log(stream_));
  EXPECT_EQ(std::filesystem::status(path(kLogFileName)).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(LogFile, OnlyALogOverTheLimitIsTooLargeAndARestartEmptiesIt) {
  // Filled to exactly the limit, which is still allowed; the single byte written below tips it
  // over.
  write_file(path(kLogFileName), std::string(kLogRestartBytes, 'x'));
  ASSERT_TRUE(open_log(stream_));
  EXPECT_FALSE(log_too_large(stream_));
  write_line("!");
  EXPECT_TRUE(log_too_large(stream_));
  ASSERT_TRUE(restart_log(stream_));
  EXPECT_FALSE(log_too_large(stream_));
  write_line("fresh\n");
  EXPECT_EQ(read_file(path(kLogFileName)), "fresh\n");
}

TEST_F(LogFile, AFailedRestartLeavesTheStreamOnTheOldFile) {
  ASSERT_TRUE(open_log(stream_));
  write_line("kept\n");
  // The descriptor follows the renamed file, and the directory then blocks the log's name, even
  // for root. The old text must survive too, so a restart may not empty the file before the new
  // one is open.
  std::filesystem::rename(path(kLogFileName), path("moved.log"));
  std::filesystem::create_directory(path(kLogFileName));  // cannot be opened for writing
  EXPECT_FALSE(restart_log(stream_));
  write_line("still here\n");
  EXPECT_EQ(read_file(path("moved.log")), "kept\nstill here\n");
}

TEST_F(LogFile, APlantedLinkIsNotFollowed) {
  write_file(path("elsewhere"), "");
  std::filesystem::create_symlink(path("elsewhere"), path(kLogFileName));
  EXPECT_FALSE(open_log(stream_));
  EXPECT_EQ(read_file(path("elsewhere")), "");
}

}  // namespace
}  // namespace tavik
