#include "desktop/web/waiting_room.h"

#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "desktop/web/http_wire.h"
#include "desktop/web/web_server.h"

namespace tavik {
namespace {

// What a whole request may still have waiting in its socket (its body, and
// what came after it) is read and dropped up to this much before its busy
// answer, so that the close sends no reset that could take the answer along.
constexpr size_t kMostDroppedBytes = 262144;

}  // namespace

Arrival judge_arrival(std::string_view bytes, size_t max_head_bytes, size_t max_head_lines) {
  Arrival arrival;
  // Blank lines before a request are allowed and skipped.
  const size_t start = std::min(bytes.find_first_not_of("\r\n"), bytes.size());
  const std::string_view rest = bytes.substr(start);
  const HeadEnd end = find_head_end(rest, max_head_bytes, max_head_lines);
  if (end.status != 0) {
    arrival.head_length = bytes.size();
    arrival.at_once = true;
    return arrival;
  }
  if (end.length == 0) {
    // A head longer than the room reads is read whole in a slot.
    arrival.at_once = bytes.size() >= kRoomHeadBytes;
    return arrival;
  }
  arrival.head_length = start + end.length;
  RequestHead head;
  if (parse_head(rest.substr(0, end.length), head) != 0) {
    arrival.at_once = true;
    return arrival;
  }
  const BodyLength body = body_length(head, kMaxRequestBodyBytes);
  arrival.body_length = body.length;
  const std::string* expect = head.find("Expect");
  arrival.at_once = body.status != 0 || (body.length > 0 && expect != nullptr &&
                                         same_name(*expect, "100-continue"));
  return arrival;
}

SteadyTime room_deadline(const RoomEntry& entry) {
  return entry.whole ? entry.whole_at + kRoomWholeTime : entry.accepted + kRoomArrivingTime;
}

bool room_request_is_head(const RoomEntry& entry) {
  const std::string_view in = entry.in;
  return in.substr(std::min(in.find_first_not_of("\r\n"), in.size())).starts_with("HEAD ");
}

void WaitingRoom::open(Setup setup) { setup_ = std::move(setup); }

WaitingRoom::Victim WaitingRoom::victim(SteadyTime now) {
  while (!arriving_.empty()) {
    const uint64_t tag = *arriving_.begin();
    const SteadyTime floor = room_floor_end(entries_.at(tag));
    if (now < floor) return {0, floor};
    // Read once more first, so that what it sent is never lost by a late look.
    read(tag, now);
    if (arriving_.count(tag) != 0) return {tag, now};
  }
  return {0, SteadyTime::max()};  // every entry is whole: one leaves for a slot first
}

void WaitingRoom::take_in(uint64_t tag, int fd, SteadyTime now) {
  RoomEntry& entry = entries_[tag];
  entry.fd = fd;
  entry.accepted = now;
  arriving_.insert(tag);
  ++count_;
  // Edge-triggered: a body left unread in the socket would otherwise wake
  // the thread again and again; each new arrival still wakes it once.
  epoll_event event{};
  event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
  event.data.u64 = tag;
  ::epoll_ctl(setup_.epoll, EPOLL_CTL_ADD, fd, &event);
  // What is there already arrived at the accept.
  read(tag, now);
}

void WaitingRoom::on_event(uint64_t tag, uint32_t events, SteadyTime now) {
  if ((events & (EPOLLERR | EPOLLHUP)) != 0) {
    drop(tag);
    return;
  }
  read(tag, now);
}

// Reads what it can of the head and looks at what of the body waits; a
// request that is whole joins the line for slots.
void WaitingRoom::read(uint64_t tag, SteadyTime now) {
  RoomEntry& entry = entries_.at(tag);
  if (entry.whole) return;
  char chunk[kRoomHeadBytes];
  while (entry.arrival.head_length == 0 && entry.in.size() < kRoomHeadBytes && !entry.peer_done) {
    ssize_t got = ::recv(entry.fd, chunk, kRoomHeadBytes - entry.in.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (got <= 0) {
      entry.peer_done = true;
      break;
    }
    if (entry.in.empty()) entry.first_byte = now;
    entry.in.append(chunk, static_cast<size_t>(got));
    entry.arrival = judge_arrival(entry.in, setup_.max_head_bytes, setup_.max_head_lines);
  }
  int unread = 0;
  if (entry.arrival.head_length > 0 && !entry.arrival.at_once) {
    ::ioctl(entry.fd, FIONREAD, &unread);
  }
  if (entry.arrival.whole(entry.in.size(), static_cast<size_t>(std::max(unread, 0)))) {
    entry.whole = true;
    entry.whole_at = now;
    arriving_.erase(tag);
    whole_.emplace(now, tag);
    return;
  }
  if (entry.peer_done) drop(tag);
}

RoomEntry WaitingRoom::leave(uint64_t tag) {
  auto node = entries_.extract(tag);
  RoomEntry& entry = node.mapped();
  if (entry.whole) {
    whole_.erase({entry.whole_at, tag});
  } else {
    arriving_.erase(tag);
  }
  --count_;
  if (setup_.left) setup_.left();
  return std::move(entry);
}

// Never read whole, so never applied.
void WaitingRoom::drop(uint64_t tag) { ::close(leave(tag).fd); }

// A whole request that found no slot in a request's time gets the answer a
// slot gives one the main thread did not take in that time; it never ran.
void WaitingRoom::answer_busy(uint64_t tag) {
  RoomEntry entry = leave(tag);
  char chunk[16384];
  for (size_t dropped = 0; dropped <= kMostDroppedBytes;) {
    ssize_t got = ::recv(entry.fd, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    dropped += static_cast<size_t>(got);
  }
  std::string out = setup_.busy_head;
  if (!room_request_is_head(entry)) out += setup_.busy_body;
  for (size_t sent_at = 0; sent_at < out.size();) {
    ssize_t sent = ::send(entry.fd, out.data() + sent_at, out.size() - sent_at, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) break;  // a socket that takes not even this is left as it is
    sent_at += static_cast<size_t>(sent);
  }
  ::shutdown(entry.fd, SHUT_WR);
  ::close(entry.fd);
}

void WaitingRoom::end_overdue(SteadyTime now) {
  while (!arriving_.empty() && room_deadline(entries_.at(*arriving_.begin())) <= now) {
    drop(*arriving_.begin());
  }
  while (!whole_.empty() && room_deadline(entries_.at(whole_.begin()->second)) <= now) {
    answer_busy(whole_.begin()->second);
  }
}

SteadyTime WaitingRoom::next_deadline() const {
  SteadyTime next = SteadyTime::max();
  if (!arriving_.empty()) next = std::min(next, room_deadline(entries_.at(*arriving_.begin())));
  if (!whole_.empty()) next = std::min(next, room_deadline(entries_.at(whole_.begin()->second)));
  return next;
}

void WaitingRoom::close_all() {
  for (auto& [tag, entry] : entries_) ::close(entry.fd);
  entries_.clear();
  count_ = 0;
  arriving_.clear();
  whole_.clear();
}

}  // namespace tavik
