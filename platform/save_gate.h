#pragma once

#include <chrono>
#include <cstdint>

// Stored documents are written through one gate. A program that ends from
// another thread closes it: a write in progress is let finish (for a
// while), and no write begins after, so that nothing lands on disk once the
// end is decided and nothing its caller was told is saved goes missing.
namespace sim {

// Held for one write; the write may go ahead only while `open()`.
class SaveTurn {
 public:
  SaveTurn();
  ~SaveTurn();
  SaveTurn(const SaveTurn&) = delete;
  SaveTurn& operator=(const SaveTurn&) = delete;
  bool open() const { return open_; }

 private:
  bool open_ = false;
};

// What closing the gate found.
enum class SavesAtClose : uint8_t {
  None,      // no write in progress
  Finished,  // one was, and it finished within the wait
  Cut,       // one was still in progress when the wait ran out
};

// Closes the gate for the rest of the process and waits for the writes in
// progress, at most `most`: a write held for ever (a stalled disk) must not
// hold the caller's end with it. A write cut this way leaves the document
// old or new whole, as each write goes through a sibling file and a rename.
SavesAtClose close_saves(std::chrono::milliseconds most);

}  // namespace sim
