#include "platform/curl_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fake_curl.h"
#include "platform/process_pipe.h"
#include "platform/user_environment.h"

namespace sim {
namespace {

TEST(CurlSupport, ConfigQuoteKeepsTheValueOnOneLine) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"", "\"\""},
      {"plain value", "\"plain value\""},
      {"a\"b\\c\r\nd", "\"a\\\"b\\\\c" "d\""},
      {"http://h/x?a=1&b=\"2\"", "\"http://h/x?a=1&b=\\\"2\\\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(curl_config_quote(c.in), c.out) << c.in;
}

TEST(CurlSupport, SanitizeHeaderValueDropsEverythingOutsideTheSafeSet) {
  EXPECT_EQ(sanitize_header_value("Quillop/1.0 (x; y) a,b-c.d:e"), "Quillop/1.0 (x; y) a,b-c.d:e");
  EXPECT_EQ(sanitize_header_value("a\"b+c_d=e\tf\\g\xc3\xa4h\r\n"), "abcdefgh");
}

TEST(CurlSupport, StatusIsTheLeadingNumber) {
  struct Case {
    std::string text;
    int status;
  };
  for (const Case& c : std::vector<Case>{{"200", 200}, {"304\n", 304}, {"000", 0}, {"", 0},
                                          {"abc", 0}, {"20x", 20}, {"99999999999", 0}}) {
    EXPECT_EQ(parse_status(c.text), c.status) << c.text;
  }
}

TEST(CurlSupport, DumpStatusIsTheLastStatusLineAndTheDumpGoes) {
  testing::FakeCurl folder;
  const std::string path = work_file_path("dump.txt");
  struct Case {
    std::string dump;
    int status;
  };
  for (const Case& c : std::vector<Case>{{"HTTP/1.1 301 Moved\r\nLocation: /b\r\n\r\nHTTP/2 200\r\n\r\n", 200},
                                          {"HTTP/1.1 abc\r\n", 0},
                                          {"Date: x\r\n", 0},
                                          {"", 0}}) {
    testing::write_text(path, c.dump);
    EXPECT_EQ(take_dump_status(path), c.status) << c.dump;
    EXPECT_TRUE(folder.data_files().empty());
  }
  EXPECT_EQ(take_dump_status(folder.data_file("missing")), 0);
}

TEST(CurlSupport, RunPassesTheBodyAndEndsCurlAtTheLimit) {
  testing::FakeCurl folder;
  folder.answer("200", 0, "", std::string(20000, 'x'));
  std::string body;
  auto collect = [&body](const char* data, size_t length) {
    body.append(data, length);
    return true;
  };
  CurlRun run = run_curl({"-s"}, nullptr, 20000, collect);
  EXPECT_TRUE(run.started);
  EXPECT_FALSE(run.too_large);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(body.size(), 20000u);

  body.clear();
  run = run_curl({"-s"}, nullptr, 19999, collect);
  EXPECT_TRUE(run.too_large);
  EXPECT_EQ(run.bytes, 16384u);  // two whole blocks; the third would pass the limit
  EXPECT_EQ(body.size(), 16384u);
}

TEST(ProcessPipe, FeedsStandardInputAndReadsStandardOutput) {
  ProcessPipe child;
  const std::string text = "url = \"x\"\n";
  child.spawn({"cat"}, &text);
  ASSERT_TRUE(child.running());
  char buffer[64] = {};
  size_t n = child.read(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, n), text);
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.wait(), -1);
}

TEST(ProcessPipe, StandardInputIsEmptyWithoutATextAndExitCodeComesBack) {
  ProcessPipe child;
  child.spawn({"sh", "-c", "cat; exit 7"});
  ASSERT_TRUE(child.running());
  char buffer[8];
  EXPECT_EQ(child.read(buffer, sizeof buffer), 0u);
  EXPECT_EQ(child.wait(), 7);
}

// At the program's end a download still waited for is ended, not left to
// run out its own time limit after the program has gone.
TEST(ProcessPipe, EndAllChildrenEndsAChildThatIsWaitedFor) {
  ProcessPipe child;
  child.spawn({"sleep", "60"});
  ASSERT_TRUE(child.running());
  const auto before = std::chrono::steady_clock::now();
  std::thread ender([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    end_all_children();
  });
  EXPECT_EQ(child.wait(), 1);  // ended by a signal: no exit code
  ender.join();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
  end_all_children();  // nothing left: a reaped pid is never signalled
}

// What the program sets for itself after its start never reaches a child;
// what the user had does, a changed value as the user had it. The snapshot
// is taken in a child process of the test, so other tests keep theirs.
TEST(ProcessPipe, ChildGetsTheEnvironmentTheUserStartedWith) {
  setenv("QUILLOP_USER_SET", "user", 1);
  unsetenv("QUILLOP_PROGRAM_SET");
  EXPECT_EXIT(
      {
        keep_user_environment();
        setenv("QUILLOP_PROGRAM_SET", "program", 1);
        setenv("QUILLOP_USER_SET", "changed", 1);
        ProcessPipe child;
        child.spawn({"env"});
        std::string seen;
        char buffer[4096];
        while (size_t n = child.read(buffer, sizeof buffer)) seen.append(buffer, n);
        child.wait();
        const bool user = seen.find("\nQUILLOP_USER_SET=user\n") != std::string::npos ||
                          seen.rfind("QUILLOP_USER_SET=user\n", 0) == 0;
        const bool program = seen.find("QUILLOP_PROGRAM_SET") != std::string::npos;
        std::_Exit(user && !program ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  unsetenv("QUILLOP_USER_SET");
}

// The program raises its own descriptor limit for its web server; what it
// starts gets the one it was started with, also while a crowd holds every
// descriptor under that limit and more. In a child process of the test, as
// the snapshot is taken once.
TEST(ProcessPipe, ChildGetsTheDescriptorLimitTheProgramStartedWith) {
  constexpr rlim_t kStartedLimit = 1000;
  constexpr rlim_t kRaisedLimit = 2048;
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < kRaisedLimit) GTEST_SKIP() << "hard limit";
  struct Case {
    const char* name;
    int held_below;  // every descriptor under this is open when the child starts
  };
  for (const Case& c : {Case{"few open", 0}, Case{"a crowd past the started limit", 1100}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          rlimit started = limit;
          started.rlim_cur = kStartedLimit;
          if (setrlimit(RLIMIT_NOFILE, &started) != 0) std::_Exit(2);
          keep_user_environment();
          rlimit raised = started;
          raised.rlim_cur = kRaisedLimit;
          if (setrlimit(RLIMIT_NOFILE, &raised) != 0) std::_Exit(3);
          for (int fd = open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0 && fd < c.held_below - 1;
               fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) {
          }
          ProcessPipe child;
          child.spawn({"sh", "-c", "ulimit -Sn"});
          char buffer[32] = {};
          const size_t n = child.read(buffer, sizeof buffer);
          child.wait();
          rlimit after{};
          getrlimit(RLIMIT_NOFILE, &after);
          std::_Exit(std::string(buffer, n) == "1000\n" && after.rlim_cur == kRaisedLimit ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(ProcessPipe, ChildInheritsNoOtherDescriptor) {
  int leaky = open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
  ASSERT_GE(leaky, 3);
  ProcessPipe child;
  const std::string probe = "test -e /proc/self/fd/" + std::to_string(leaky) + " && echo leak; echo done";
  child.spawn({"sh", "-c", probe});
  char buffer[64] = {};
  size_t n = child.read(buffer, sizeof buffer);
  child.wait();
  close(leaky);
  EXPECT_EQ(std::string(buffer, n), "done\n");
}

TEST(ProcessPipe, StopEndsAChildThatNoLongerGetsRead) {
  struct Case {
    const char* script;
    int exit_code;
  };
  // One writes on and fails on the closed pipe; one waits silently and is killed.
  for (const Case& c : std::vector<Case>{{"trap '' PIPE; while echo x; do :; done; exit 23", 23},
                                         {"echo x; exec sleep 30", 1}}) {
    ProcessPipe child;
    child.spawn({"sh", "-c", c.script});
    ASSERT_TRUE(child.running());
    char buffer[2];
    EXPECT_EQ(child.read(buffer, sizeof buffer), 2u);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(child.stop(200), c.exit_code) << c.script;
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
  }
}

TEST(ProcessPipe, MissingProgramDoesNotRun) {
  for (const char* program : {"/nonexistent/curl", "quillop-no-such-program"}) {
    ProcessPipe child;
    child.spawn({program, "-q"});
    EXPECT_FALSE(child.running()) << program;
    char buffer[4];
    EXPECT_EQ(child.read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(child.wait(), -1);
  }
}

}  // namespace
}  // namespace sim
