/*
 * Checks how the program enters itself in the desktop's autostart: the command line it builds, and
 * the entry file that is written, read back and removed. The file tests run on ShellTest, whose
 * paths place the entry under the test's own config folder.
 */
#include "desktop/process/autostart.h"

#include "tests/desktop/shell_fixture.h"

namespace tavik {
namespace {

using Autostart = ShellTest;

TEST(AutostartCommand, QuotesAndEscapesThePathAsDesktopEntriesAsk) {
  struct Case {
    const char* program;
    // Special characters are escaped twice, once for the quoted argument and once for the entry's
    // string value, so a quote gets two backslashes and a backslash becomes four. A percent sign
    // is doubled because a single one starts a field code.
    const char* exec;
  };
  const Case cases[] = {
      {"/usr/bin/quillop", R"("/usr/bin/quillop" --autostart)"},
      {"/opt/my apps/quillop", R"("/opt/my apps/quillop" --autostart)"},
      {"/a\"b", R"("/a\\"b" --autostart)"},
      {"/a$b`c", R"("/a\\$b\\`c" --autostart)"},
      {"/a\\b", R"("/a\\\\b" --autostart)"},
      {"/100%/q", R"("/100%%/q" --autostart)"},
  };
  for (const Case& c : cases) EXPECT_EQ(autostart_command(c.program), c.exec) << c.program;
  // A line break would start a new key in the entry.
  EXPECT_EQ(autostart_command("/a\nExec=/bin/sh"), "");
  // A tab is refused like a line break, and the empty string is the sign of refusal.
  EXPECT_EQ(autostart_command(std::string("/a\tb")), "");
}

TEST_F(Autostart, SwitchingOnWritesTheEntryAndOffRemovesIt) {
  // Starts with old text to show that the call empties the string when there is no entry.
  std::string command = "left over";
  EXPECT_FALSE(autostart_enabled(&command));
  EXPECT_EQ(command, "");
  EXPECT_EQ(autostart_entry_path(), path("config/autostart/quillop.desktop"));

  ASSERT_TRUE(set_autostart(true));
  // The entry names the running executable, which here is the test program itself.
  std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  ASSERT_TRUE(autostart_enabled(&command));
  EXPECT_EQ(command, autostart_command(program));
  std::string entry = read_file(autostart_entry_path());
  // rfind from position 0 is a prefix test: the group header must open the file.
  EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(entry.find("\nExec=" + command + "\n"), std::string::npos);
  // Nothing with the suffix ".neu" may stay beside the finished entry.
  EXPECT_FALSE(std::filesystem::exists(autostart_entry_path() + ".neu"));

  ASSERT_TRUE(set_autostart(false));
  EXPECT_FALSE(autostart_enabled(&command));
  EXPECT_EQ(command, "");
  EXPECT_TRUE(set_autostart(false));  // nothing to remove is fine
}

TEST_F(Autostart, AnyReadableEntryCountsAsOn) {
  std::filesystem::create_directories(path("config/autostart"));
  // An entry without an Exec line still counts as on, but leaves the command empty, so an empty
  // command does not mean that autostart is off.
  write_file(autostart_entry_path(), "[Desktop Entry]\nName=mine\n");
  std::string command = "x";
  EXPECT_TRUE(autostart_enabled(&command));
  EXPECT_EQ(command, "");
}

}  // namespace
}  // namespace tavik
