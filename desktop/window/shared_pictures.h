#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "desktop/window/read_ring.h"

struct xcb_connection_t;

namespace tavik {

// Pictures for the X server through memory it maps too, handed over as a
// file (so that only this server gets it): a put sends a few bytes instead
// of the picture. The room comes from a ring; a round trip is asked for
// now and then, and waited for only when the ring comes round to a picture
// the server has not read yet. Main thread only.
class SharedPictures {
 public:
  // Null where the server shares no files: a remote one, or one without
  // MIT-SHM 1.2.
  static std::unique_ptr<SharedPictures> attach(xcb_connection_t* connection);
  ~SharedPictures();
  SharedPictures(const SharedPictures&) = delete;
  SharedPictures& operator=(const SharedPictures&) = delete;

  // Room for a picture of this many bytes, valid until the next call; null
  // when it is larger than the ring.
  uint32_t* room(size_t bytes);
  // Puts the last room's picture, width x height words row after row, at
  // x, y of the drawable; it goes out with the connection's next flush.
  void put(uint32_t drawable, uint32_t gc, int depth, int32_t width, int32_t height, int32_t x,
           int32_t y);
  // Before a flush: a round trip asked for early is answered by the time
  // the ring comes round.
  void mark_if_due();
  // The connection went first: the memory alone is let go.
  void connection_closed() { connection_ = nullptr; }

 private:
  SharedPictures(xcb_connection_t* connection, uint32_t segment, uint8_t* memory);
  void mark();
  // Takes the answered marks; with wait, waits for the oldest first.
  void collect(bool wait);

  xcb_connection_t* connection_;
  uint32_t segment_;
  uint8_t* memory_;
  ReadRing ring_;
  size_t offset_ = 0;
};

}  // namespace tavik
