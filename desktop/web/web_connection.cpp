#include "desktop/web/web_connection.h"

#include <sys/epoll.h>

#include <algorithm>
#include <chrono>

#include "desktop/web/web_server.h"

namespace tavik {
namespace {

// Every phase has a total as well as a silence limit, so that a client
// sending a byte now and then holds a connection no longer than one that
// sends nothing.
constexpr auto kKeepAliveTime = std::chrono::seconds(5);  // between requests
constexpr auto kReadTime = std::chrono::seconds(5);       // silence within a request
constexpr auto kWriteTime = std::chrono::seconds(5);      // a client not taking its answer
constexpr auto kAnswerTime = std::chrono::seconds(30);    // an answer going out, in all
// After an answer that ends the connection, what the client still sends is
// read and dropped for a while: closing with unread bytes would reset the
// connection and could destroy the answer before the client has read it.
constexpr auto kLingerTime = std::chrono::seconds(1);       // silence
constexpr auto kLingerTotalTime = std::chrono::seconds(2);  // in all

}  // namespace

SlotView view_of(const WebConnection& c) {
  SlotView view;
  view.phase = c.phase;
  view.in_line = c.in_line;
  view.behind = c.in.size();
  view.answered = c.answered;
  view.since = c.since;
  view.last_done = c.last_done;
  view.accepted = c.accepted;
  return view;
}

SteadyTime deadline_of(const WebConnection& c, uint32_t request_ms) {
  const SteadyTime answer_end = std::min(c.since + kAnswerTime, c.last_io + kWriteTime);
  switch (c.phase) {
    case Phase::Idle: return c.since + kKeepAliveTime;  // its first byte ends it
    case Phase::Reading:
      return std::min(c.since + std::chrono::milliseconds(request_ms), c.last_io + kReadTime);
    case Phase::Waiting: return c.since + std::chrono::milliseconds(kGatewayTimeoutMs);
    case Phase::Writing: return answer_end;
    case Phase::Closing:
      if (!c.out.empty()) return answer_end;
      return std::min(c.since + kLingerTotalTime, c.last_io + kLingerTime);
  }
  return c.last_io;
}

uint32_t wanted_events(const WebConnection& c) {
  const bool reading = c.phase == Phase::Idle || c.phase == Phase::Reading ||
                       (c.phase == Phase::Closing && c.out.empty());
  return (reading && !c.peer_done ? static_cast<uint32_t>(EPOLLIN) : 0u) |
         (c.out_at < c.out.size() ? static_cast<uint32_t>(EPOLLOUT) : 0u);
}

}  // namespace tavik
