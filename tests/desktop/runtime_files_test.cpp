#include "desktop/process/runtime_files.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace tavik {
namespace {

namespace fs = std::filesystem;

// Once removed, nothing may be made again for the rest of the process, so
// the case runs in a child, which ends with the number of the first step
// that went wrong.
TEST(RuntimeFiles, GoByPathOnceAndNothingIsMadeAfter) {
  char pattern[] = "/tmp/quillop-runtime-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  const pid_t child = ::fork();
  if (child == 0) {
    fs::create_directories(root / "icons/hicolor/8x8/apps");
    std::ofstream(root / "icons/hicolor/8x8/apps/quillop-tray.png") << "png";
    std::ofstream(root / "Quillop.sock") << "";
    std::ofstream(root / "user-file") << "kept";
    fs::create_symlink(root / "user-file", root / "link");
    name_runtime_files({root / "Quillop.sock", root / "icons", root / "link", root / "never-made"});
    if (!RuntimeWrite().allowed()) ::_exit(1);
    remove_runtime_files();
    for (const char* gone : {"Quillop.sock", "icons", "link"}) {
      if (fs::symlink_status(root / gone).type() != fs::file_type::not_found) ::_exit(2);
    }
    if (!fs::exists(root / "user-file")) ::_exit(3);  // a link goes, not what it names
    if (RuntimeWrite().allowed()) ::_exit(4);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  fs::remove_all(root);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tavik
