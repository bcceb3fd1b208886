#include "platform/save_gate.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/platform_services.h"

namespace sim {
namespace {

// The gate stays closed for the rest of the process, so the case runs in a
// child, which ends with the number of the first step that went wrong.
TEST(SaveGate, AWriteInProgressIsWaitedForAndNoneBeginsAfter) {
  char pattern[] = "/tmp/quillop-gate-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  const pid_t child = ::fork();
  if (child == 0) {
    sim_options().data_dir = root;
    if (!storage_write("journal", "before")) ::_exit(1);
    std::optional<SaveTurn> writing(std::in_place);
    std::atomic<bool> closed{false};
    SavesAtClose found = SavesAtClose::None;
    std::thread closer([&] {
      found = close_saves(std::chrono::minutes(1));
      closed = true;
    });
    while (SaveTurn().open()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (closed) ::_exit(2);  // ended before the write did
    writing.reset();
    closer.join();
    if (found != SavesAtClose::Finished) ::_exit(3);
    if (storage_write("journal", "after") || storage_remove("journal")) ::_exit(4);
    std::string stored;
    if (!storage_read("journal", stored) || stored != "before") ::_exit(5);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  std::filesystem::remove_all(root);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A write held for ever is left after the wait; none begins after.
TEST(SaveGate, AWriteHeldPastTheWaitIsLeft) {
  const pid_t child = ::fork();
  if (child == 0) {
    const SaveTurn writing;
    const auto began = std::chrono::steady_clock::now();
    if (close_saves(std::chrono::milliseconds(100)) != SavesAtClose::Cut) ::_exit(1);
    if (std::chrono::steady_clock::now() - began < std::chrono::milliseconds(100)) ::_exit(2);
    if (SaveTurn().open()) ::_exit(3);
    if (close_saves(std::chrono::milliseconds(0)) != SavesAtClose::Cut) ::_exit(4);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace sim
