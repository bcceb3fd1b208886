#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "desktop/web/give_way.h"

// Connections taken in beyond the slots wait in a room of their own rather
// than in the system's accept queue, so that a page's request is seen as
// soon as it comes, whatever crowd is queued. The room reads no more than a
// request's head; what is more of it waits unread in the socket and is only
// counted there, so a whole request can take a slot at once while one still
// arriving waits.
namespace tavik {

// Entries at once; a test may set fewer (ConnectionLimits::max_waiting).
inline constexpr size_t kMaxWaiting = 4096;
// What an entry reads of a request's head at most; a longer head needs a
// slot at once to be read whole.
inline constexpr size_t kRoomHeadBytes = 4096;
// An entry still arriving ends this long after its accept, as a request's
// silence does in a slot; a whole one waits for a slot as long as a request
// waits for the main thread.
inline constexpr auto kRoomArrivingTime = std::chrono::seconds(5);
inline constexpr auto kRoomWholeTime = std::chrono::milliseconds(8000);

// What the bytes read of a request tell.
struct Arrival {
  size_t head_length = 0;  // blank lines before it included; 0 while incomplete
  size_t body_length = 0;
  // It needs a slot now, whatever has come of its body: it is refused, its
  // head is longer than the room reads, or its client waits for "100
  // Continue" before sending the body.
  bool at_once = false;

  // True when a slot could answer it now: `read` bytes read and `unread`
  // more waiting in the socket.
  bool whole(size_t read, size_t unread) const {
    return at_once || (head_length > 0 && read + unread >= head_length + body_length);
  }
};
Arrival judge_arrival(std::string_view bytes, size_t max_head_bytes, size_t max_head_lines);

// One connection in the room.
struct RoomEntry {
  int fd = -1;
  std::string in;  // what was read of its request, at most kRoomHeadBytes
  Arrival arrival;
  SteadyTime accepted{};
  SteadyTime first_byte{};  // valid once `in` is not empty
  SteadyTime whole_at{};    // valid once `whole`
  bool whole = false;
  bool peer_done = false;  // the client sends no more
};

// It may be let go for a newcomer from this time on, while still arriving.
inline SteadyTime room_floor_end(const RoomEntry& entry) { return entry.accepted + kFloorTime; }

SteadyTime room_deadline(const RoomEntry& entry);

// Its request asks for the head of an answer only.
bool room_request_is_head(const RoomEntry& entry);

}  // namespace tavik
