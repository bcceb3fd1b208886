#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace sim {

// One child process with a pipe on its standard output. The child gets an
// argument vector (no shell), standard error on /dev/null, standard input on
// /dev/null or on a pipe prefilled with the given text, and no other
// descriptor of ours.
class ProcessPipe {
 public:
  ProcessPipe() = default;
  ProcessPipe(const ProcessPipe&) = delete;
  ProcessPipe& operator=(const ProcessPipe&) = delete;
  ~ProcessPipe();

  // args[0] is the program; without a "/" it is looked up on PATH.
  void spawn(const std::vector<std::string>& args, const std::string* stdin_text = nullptr);
  bool running() const { return running_; }
  // Reads until length bytes arrived, the output ended or a read failed.
  size_t read(char* buffer, size_t length);
  // Exit code of the child; -1 when not running, 1 when it has none.
  int wait();
  // Stops reading before the output ended: the child's next write fails and
  // it ends on its own; one that has not ended within grace_ms is killed.
  int stop(int grace_ms);

 private:
  bool running_ = false;
  pid_t pid_ = -1;
  int read_fd_ = -1;
};

// Ends every child still running with SIGTERM. For the program's end: it
// does not wait for them, and they must not outlive it.
void end_all_children();

}  // namespace sim
