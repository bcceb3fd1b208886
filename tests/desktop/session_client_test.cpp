#include "desktop/process/session_client.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include <gtest/gtest.h>

namespace tavik {
namespace {

// In a child with room for exactly one more descriptor: the first of the
// client's two eventfds is made, the second cannot be, and nothing may be
// left open then.
TEST(SessionClient, NothingIsLeftOpenWhenItsDescriptorsCannotBeMade) {
  const pid_t child = ::fork();
  if (child == 0) {
    SessionClient client;
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = 64;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(2);
    std::vector<int> filled;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filled.push_back(fd);
    if (filled.empty()) ::_exit(2);
    ::close(filled.back());
    client.start("local/nowhere:/nonexistent-session-manager");
    if (client.request_fd() >= 0) ::_exit(3);
    if (::open("/dev/null", O_RDONLY | O_CLOEXEC) < 0) ::_exit(4);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no room made, 3: a client without its second "
                                       "descriptor, 4: the first descriptor was left open";
}

}  // namespace
}  // namespace tavik
