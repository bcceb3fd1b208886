#pragma once

#include <mutex>
#include <string>
#include <vector>

// What the instance keeps in its runtime folder (the socket, the tray
// icon's folder) goes once, as the process ends, by the paths named when
// the lock was taken, and before the lock is let go: after that a path may
// be the next instance's. The end may come from another thread while the
// main thread makes those files, so the main thread makes them only inside
// a `RuntimeWrite`: the removal waits for it, and none is let in after.
namespace tavik {

// Once the instance's lock is held; replaces what was named before.
void name_runtime_files(std::vector<std::string> paths);
// A folder that others make in a runtime folder of the program's own (the
// sound library's "pulse"), removed at the end only when it is empty.
void name_runtime_leftover(std::string path);
// Removes each named path, a folder with all it holds, and each named
// leftover that is an empty folder (not a link).
void remove_runtime_files();

class RuntimeWrite {
 public:
  RuntimeWrite();
  RuntimeWrite(const RuntimeWrite&) = delete;
  RuntimeWrite& operator=(const RuntimeWrite&) = delete;
  // False once the files are gone: nothing may be made there any more.
  bool allowed() const;

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace tavik
