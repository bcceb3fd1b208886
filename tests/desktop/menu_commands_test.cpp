/*
 * Sends menu command numbers to a shell and checks the state they leave. Reasons for being away
 * are separate bits in away_flags, so a command may change only its own bit. The autostart test
 * needs the fixture, because that command writes a real file.
 */
#include "desktop/tray/menu_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/process/autostart.h"
#include "desktop/tavik.h"
#include "tests/desktop/shell_fixture.h"

namespace tavik {
namespace {

TEST(MenuCommands, HideShowAndBringBackWorkOnTheUserFlagOnly) {
  Tavik shell;
  // 305 toggles the user's bit, whereas 308 only clears it, so repeating 308 changes nothing.
  run_menu_command(shell, 305);
  EXPECT_EQ(shell.away_flags, kAwayUser);
  run_menu_command(shell, 305);
  EXPECT_EQ(shell.away_flags, 0u);
  shell.away_flags = kAwayUser | kAwayFullscreen;
  run_menu_command(shell, 308);
  EXPECT_EQ(shell.away_flags, kAwayFullscreen);  // the fullscreen game still keeps it away
  run_menu_command(shell, 308);
  EXPECT_EQ(shell.away_flags, kAwayFullscreen);
  // Unknown numbers, 0 among them, must leave the flags alone.
  run_menu_command(shell, 999);
  run_menu_command(shell, 0);
  EXPECT_EQ(shell.away_flags, kAwayFullscreen);
}

TEST(MenuCommands, ARestartWhileAwayDoesNotKeepTheCharacterAway) {
  Tavik shell;
  shell.away_flags = kAwayUser;
  shell.restart_moment();
  EXPECT_EQ(shell.away_flags, kAwayUser);
  EXPECT_FALSE(shell.restart_pending);
  shell.shown = true;  // out: it vanishes, and the end of the vanish clears both
  shell.away_flags = 0;
  shell.restart_moment();
  EXPECT_EQ(shell.away_flags, kAwayMoving);
  EXPECT_TRUE(shell.restart_pending);
}

using MenuAutostart = ShellTest;

TEST_F(MenuAutostart, TheCommandWritesAndRemovesTheEntry) {
  Tavik shell;
  run_menu_command(shell, 304);
  EXPECT_TRUE(std::filesystem::exists(path("config/autostart/quillop.desktop")));
  EXPECT_TRUE(autostart_enabled());
  // The same command is a toggle: the second run removes the entry that the first one wrote.
  run_menu_command(shell, 304);
  EXPECT_FALSE(autostart_enabled());
}

}  // namespace
}  // namespace tavik
