/*
 * Captures what Qt prints through the message handler and what lands in the error stream, using a
 * pipe as the terminal and a temporary file as the log.
 */
#include "desktop/process/toolkit_messages.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QtGlobal>

#include <cstdio>
#include <string>

namespace tavik {
namespace {

std::string read_all(int fd) {
  std::string text;
  char buffer[256];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

// The log is the error stream; Qt's own lines must land beside it, not in it.
TEST(ToolkitMessages, GoToTheTerminalAndNeverIntoTheLog) {
  int terminal[2];
  // Non-blocking because the write end is still open when read_all runs: an emptied pipe then ends
  // the loop with an error instead of waiting.
  ASSERT_EQ(::pipe2(terminal, O_NONBLOCK), 0);
  std::FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  const int saved_stderr = ::dup(STDERR_FILENO);
  ::dup2(::fileno(log), STDERR_FILENO);

  send_toolkit_messages_to(terminal[1]);
  qWarning("This plugin does not support raise()");
  qInfo("a note");
  send_toolkit_messages_to(-1);
  qWarning("dropped");

  qInstallMessageHandler(nullptr);
  ::dup2(saved_stderr, STDERR_FILENO);
  ::close(saved_stderr);
  EXPECT_EQ(read_all(terminal[0]), "This plugin does not support raise()\na note\n");
  // stderr shared this file's offset, so anything written would sit before it.
  std::rewind(log);
  EXPECT_EQ(read_all(::fileno(log)), "");
  std::fclose(log);
  ::close(terminal[0]);
  ::close(terminal[1]);
}

}  // namespace
}  // namespace tavik
