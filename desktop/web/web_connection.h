#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "desktop/web/give_way.h"
#include "desktop/web/http_wire.h"
#include "webapi/api_records.h"

// One client's connection to the web server: the bytes that came and that
// go out, its phase and the times it is judged by. Only the server's thread
// holds one; the server moves it from phase to phase.
namespace tavik {

struct WebConnection {
  uint64_t tag = 0;
  int fd = -1;
  Phase phase = Phase::Idle;
  std::string in;
  std::string out;
  size_t out_at = 0;
  RequestHead head;
  size_t head_bytes = 0;  // 0 until the head is whole
  size_t body_bytes = 0;
  size_t answered = 0;
  bool close_after = false;  // this request's answer is the last
  bool peer_done = false;    // the client sends no more
  bool write_shut = false;
  size_t lingered = 0;
  uint64_t request = 0;  // number of the request being answered
  uint64_t job = 0;      // its job in the bridge
  bool in_line = false;  // waits in the server's line, not yet handed over
  std::pair<bool, uint64_t> place{};  // its key there
  vormelind::ApiRequest pending;      // the request while it is in line
  bool watched = false;  // added to epoll
  uint32_t events = 0;   // what epoll watches for it now
  SteadyTime since{};    // the phase began (the linger: once the answer was out)
  SteadyTime last_io{};
  // Accepted, or its last answer queued or sent: since then it has held its
  // slot without finishing a request, or with its answer unread.
  SteadyTime last_done{};
  SteadyTime accepted{};
  // The earliest of its deadlines the server has queued; none is later than
  // its deadline now.
  SteadyTime queued = SteadyTime::max();
};

// What the choice of who gives way reads of it.
SlotView view_of(const WebConnection& c);

// When its phase's time runs out; a request may take `request_ms` from its
// first byte to its last.
SteadyTime deadline_of(const WebConnection& c, uint32_t request_ms);

// The epoll events it waits for: bytes while a request may come (or the
// linger drops them), room while an answer goes out.
uint32_t wanted_events(const WebConnection& c);

}  // namespace tavik
