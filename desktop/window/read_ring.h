#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace tavik {

// Room in a ring of memory that a reader (the X server) reads some time
// after it was handed out. Positions count every byte handed out so far;
// room comes round again only once the reader has shown that it passed it.
// It shows that by answering marks: a mark answered means everything handed
// out before it was read, as the server handles requests in order.
class ReadRing {
 public:
  explicit ReadRing(size_t capacity) : capacity_(capacity) {}

  size_t capacity() const { return capacity_; }
  // Where the next n bytes (at most the capacity) go; a piece never wraps,
  // so the rest of the ring is skipped when it is too short.
  size_t offset_for(size_t n) const;
  // What the reader must have passed before those n bytes may be written.
  uint64_t must_read_for(size_t n) const;
  // Hands out the room of offset_for(n).
  void take(size_t n);
  uint64_t handed_out() const { return handed_out_; }
  uint64_t read() const { return read_; }

  // A quarter of the ring went out since the last mark: a mark now keeps
  // the room ahead free without waiting.
  bool wants_mark() const;
  // Records a mark sent now, after everything handed out so far.
  void mark(uint32_t id);
  bool marks_out() const { return !marks_.empty(); }
  uint32_t oldest_mark() const { return marks_.front().id; }
  // Whether a mark already sent covers everything before the position.
  bool mark_covers(uint64_t position) const;
  // The oldest mark was answered.
  void answered();

 private:
  struct Mark {
    uint32_t id;
    uint64_t position;
  };
  size_t capacity_;
  uint64_t handed_out_ = 0;
  uint64_t read_ = 0;
  std::deque<Mark> marks_;  // oldest first
};

}  // namespace tavik
