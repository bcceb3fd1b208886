#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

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

// The room's entries, on the server's thread: each is watched on the
// server's epoll under a tag the server gives, read until its request is
// whole, and leaves for a slot, or is let go.
class WaitingRoom {
 public:
  // The busy answer's head and body, for a whole entry that waited too long.
  struct Setup {
    int epoll = -1;
    size_t capacity = 0;
    size_t max_head_bytes = 0;
    size_t max_head_lines = 0;
    std::string busy_head;
    std::string busy_body;
    std::function<void()> left;  // after any entry leaves
  };
  void open(Setup setup);

  size_t capacity() const { return setup_.capacity; }
  bool empty() const { return entries_.empty(); }
  bool full() const { return entries_.size() >= setup_.capacity; }
  bool holds(uint64_t tag) const { return entries_.count(tag) != 0; }
  // Entries now; read from any thread.
  size_t count() const { return count_.load(); }

  // The oldest entry still arriving, once past its floor (tag 0 and when
  // its floor ends while none is).
  struct Victim {
    uint64_t tag = 0;
    SteadyTime next{};
  };
  Victim victim(SteadyTime now);

  void take_in(uint64_t tag, int fd, SteadyTime now);
  void on_event(uint64_t tag, uint32_t events, SteadyTime now);
  // The whole entry that became whole first, and the oldest still
  // arriving; 0 when there is none.
  uint64_t first_whole() const { return whole_.empty() ? 0 : whole_.begin()->second; }
  uint64_t first_arriving() const { return arriving_.empty() ? 0 : *arriving_.begin(); }
  // Out of the room, its socket still open and watched.
  RoomEntry leave(uint64_t tag);
  // Closed without an answer.
  void drop(uint64_t tag);
  // Those past their time: still arriving, closed; whole, answered busy.
  void end_overdue(SteadyTime now);
  // The first entry's time; max when there is none.
  SteadyTime next_deadline() const;
  void close_all();

 private:
  void read(uint64_t tag, SteadyTime now);
  void answer_busy(uint64_t tag);

  Setup setup_;
  std::unordered_map<uint64_t, RoomEntry> entries_;
  // Those still arriving in the order they were taken in (the tags'
  // order); the whole ones in the order they became whole, which is the
  // order they take slots.
  std::set<uint64_t> arriving_;
  std::set<std::pair<SteadyTime, uint64_t>> whole_;
  std::atomic<size_t> count_{0};
};

}  // namespace tavik
