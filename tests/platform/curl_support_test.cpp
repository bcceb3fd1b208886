#include "platform/curl_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fake_curl.h"
#include "platform/process_pipe.h"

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

TEST(CurlSupport, ReadFileLimitedRefusesALargerFileWithoutReadingIt) {
  testing::FakeCurl folder;
  const std::string path = work_file_path("sized.bin");
  testing::write_text(path, std::string(100, 'x'));
  std::string out = "old";
  EXPECT_TRUE(read_file_limited(path, 100, out));
  EXPECT_EQ(out.size(), 100u);
  EXPECT_FALSE(read_file_limited(path, 99, out));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(read_file_limited(folder.data_file("missing"), 10, out));
  EXPECT_EQ(read_file_to_string(path), std::string(100, 'x'));
}

TEST(CurlSupport, PrivateFilesAreOwnerOnly) {
  testing::FakeCurl folder;
  const std::string path = work_file_path("secret.cfg");
  testing::write_text(path, "loose");
  chmod(path.c_str(), 0644);
  ASSERT_TRUE(write_private_file(path, "tight"));
  EXPECT_EQ(testing::file_mode(path), 0600u);
  EXPECT_EQ(testing::read_text(path), "tight");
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
