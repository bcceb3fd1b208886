#pragma once

#include <chrono>
#include <cstddef>

// Who gives way to a new connection when the web server is full: a pure
// function of what the server knows of each connection, so that the server
// only gathers and acts, and the choice is a table in tests.
namespace tavik {

using SteadyTime = std::chrono::steady_clock::time_point;

// Whatever the count, a request is never let go this soon after its first
// byte, nor a connection this soon after it was taken in or, between
// requests, after its last answer: a page sends its
// request or a save in parts a moment apart, and a crowd that replaces
// each connection let go at once can turn a slot over no faster than this.
inline constexpr auto kFloorTime = std::chrono::milliseconds(100);
// Among the newest of its kind, a request is left alone this long from its
// first byte, its head whole or not; one that trickles loses it long before
// the request's own time runs out.
inline constexpr auto kArrivingTime = std::chrono::seconds(1);
// A connection that has sent nothing yet is left alone this long, as a
// client needs a moment between connecting and sending.
inline constexpr auto kFirstBytesTime = std::chrono::seconds(1);
// Only the newest so many of each kind are left alone, so that a storm of
// silent connections or of requests begun cannot keep every slot: beyond
// them the oldest goes for a newcomer, however young.
inline constexpr size_t kSparedSilent = 64;
inline constexpr size_t kSparedArriving = 64;

enum class Phase {
  Idle,     // between requests
  Reading,  // a request's head or body is arriving
  Waiting,  // for the main thread's answer
  Writing,  // the answer goes out; the next request waits unread
  Closing,  // the last answer goes out, then what comes is dropped
};

// What the choice reads of one connection.
struct SlotView {
  Phase phase = Phase::Idle;
  bool in_line = false;    // Waiting: not yet handed to the main thread
  size_t behind = 0;       // bytes received, not yet a request (Waiting: behind it)
  size_t answered = 0;     // requests answered on it so far
  SteadyTime since{};      // its phase began (Reading: the request's first byte)
  SteadyTime last_done{};  // accepted, or its last answer queued or sent
  SteadyTime accepted{};
};

// In the order they go.
enum class Standing {
  Pipelined,  // a whole request in line with more behind it; never ran, answered busy
  // Holds its slot without finishing a request, or with its answer unread:
  // a head or body past its first second, silence, an answer not taken.
  // The longest held first, so that a byte now and then buys no time; a
  // request arriving counts from its own first byte, so that one begun on
  // a kept-alive connection is as young as on a new one.
  Holding,
  // Left alone: a request handed over (it may run already) or with nothing
  // behind it (it asks no more than a page does) until its answer; for
  // their first second, a request arriving and a connection that has sent
  // nothing yet, while among the newest of their kind; whatever else, a
  // request or a connection within its floor.
  Kept,
};

struct GiveWayRank {
  Standing standing = Standing::Kept;
  size_t behind = 0;        // Pipelined: more goes first
  SteadyTime held_since{};  // otherwise: the longest held goes first
  // Kept: when time alone makes it a candidate (max when only its answer does).
  SteadyTime kept_until = SteadyTime::max();

  // True when this one goes before `other`.
  bool goes_before(const GiveWayRank& other) const;
};

// Which of the newest-so-many a connection is counted among while its
// first second lasts.
enum class Young {
  No,
  Silent,    // just taken in, nothing sent yet
  Arriving,  // a request begun
};
Young young_kind(const SlotView& slot, SteadyTime now);

// `among_newest`: it is young, and among the newest kSparedSilent or
// kSparedArriving of its kind.
GiveWayRank give_way_rank(const SlotView& slot, SteadyTime now, bool among_newest);

}  // namespace tavik
