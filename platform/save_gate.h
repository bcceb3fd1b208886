#pragma once

// Stored documents are written through one gate. A program that ends from
// another thread closes it: a write in progress is let finish, and no write
// begins after, so that nothing lands on disk once the end is decided and
// nothing its caller was told is saved goes missing.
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

// Closes the gate for the rest of the process, once the writes in progress
// are done; true when there was one to wait for.
bool close_saves();

}  // namespace sim
