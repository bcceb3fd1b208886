#pragma once

#include <chrono>
#include <cstddef>

// Who gives way to a new connection when the web server is full: a pure
// function of what the server knows of each connection, so that the server
// only gathers and acts, and the choice is a table in tests.
namespace tavik {

using SteadyTime = std::chrono::steady_clock::time_point;

// A request's body on its way is left alone this long from its first byte,
// as a page sends a save in parts a moment apart; a body that trickles
// loses it long before the request's own time runs out.
inline constexpr auto kBodyArrivingTime = std::chrono::seconds(1);
// A connection that has sent nothing yet is left alone this long, as a
// client needs a moment between connecting and sending; only the newest so
// many such, so that a storm of silent ones cannot keep every slot.
inline constexpr auto kFirstBytesTime = std::chrono::seconds(1);
inline constexpr size_t kSparedSilent = 64;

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
  bool has_head = false;   // Reading: the head is whole, the body on its way
  bool in_line = false;    // Waiting: not yet handed to the main thread
  size_t behind = 0;       // bytes received, not yet a request (Waiting: behind it)
  size_t answered = 0;     // requests answered on it so far
  SteadyTime since{};      // its phase began (Reading: the request's first byte)
  SteadyTime last_done{};  // accepted, or its last answer queued or sent
};

// In the order they go.
enum class Standing {
  Pipelined,  // a whole request in line with more behind it; never ran, answered busy
  // Holds its slot without finishing a request, or with its answer unread;
  // the longest held first, so that a byte now and then buys no time.
  Holding,
  SlowBody,  // a body on its way past its time
  // Never: a request handed over (it may run already) or with nothing
  // behind it (it asks no more than a page does); for their first time, a
  // body on its way and one of the newest that have sent nothing yet.
  Kept,
};

struct GiveWayRank {
  Standing standing = Standing::Kept;
  size_t behind = 0;       // Pipelined: more goes first
  SteadyTime last_done{};  // otherwise: the longest held goes first
  // Kept: when time alone makes it a candidate (max when only its answer does).
  SteadyTime kept_until = SteadyTime::max();

  // True when this one goes before `other`.
  bool goes_before(const GiveWayRank& other) const;
};

// A connection just taken in that has had no time to send.
bool is_new_silent(const SlotView& slot, SteadyTime now);

// `among_newest_silent`: it is new and silent, and among the newest
// kSparedSilent such.
GiveWayRank give_way_rank(const SlotView& slot, SteadyTime now, bool among_newest_silent);

}  // namespace tavik
