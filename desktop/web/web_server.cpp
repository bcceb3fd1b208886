#include "desktop/web/web_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <queue>
#include <thread>
#include <unordered_map>
#include <vector>

#include "desktop/web/give_way.h"
#include "desktop/web/http_wire.h"
#include "desktop/web/web_connection.h"
#include "desktop/web/request_guard.h"
#include "desktop/web/waiting_room.h"
#include "webapi/api_bridge.h"
#include "webapi/api_records.h"

namespace tavik {
namespace {

using Clock = std::chrono::steady_clock;
using Headers = std::vector<std::pair<std::string, std::string>>;
// A young connection's first moment and its tag, which breaks ties.
using YoungSince = std::pair<Clock::time_point, uint64_t>;

constexpr const char* kJsonType = "application/json";
// After an answer that ends the connection, what the client still sends is
// read and dropped, up to this much.
constexpr size_t kMaxLingerBytes = 262144;
constexpr size_t kReadChunkBytes = 16384;
constexpr auto kAcceptPause = std::chrono::milliseconds(100);  // out of descriptors
constexpr int kEventBatch = 64;
// A storm of new connections is taken in turns with the rest, so that
// answers and requests already in still move.
constexpr int kAcceptBatch = 64;
// A crowd larger than the room and the slots turns the room over as fast as
// its floor lets it; past this rate the rest wait in the system's queue, so
// that the crowd costs the server's thread a bounded share of a core.
constexpr double kAcceptsPerSecond = 20000;
constexpr double kAcceptBurst = 512;
// Descriptors the rest of the program may hold beside the server's.
constexpr size_t kOtherDescriptors = 256;
// The room is never smaller, however few descriptors there are: past them
// accepting pauses, as it does when the system runs out.
constexpr size_t kLeastRoom = 64;
// Whole requests go to the main thread only a few at a time; the rest wait
// in the server's own line, where the server keeps their order and one that
// gives way can go without ever having run.
constexpr size_t kHandedOverAtOnce = 4;

// Event tags: the wake-up, the listening sockets, then connections.
constexpr uint64_t kWakeTag = 0;
constexpr uint64_t kListenTag = 1;  // and 2
constexpr uint64_t kFirstConnectionTag = 16;

bool starts_with_test(std::string_view path) { return path.substr(0, 6) == "/test/"; }

bool is_routed_method(std::string_view method) {
  return method == "GET" || method == "HEAD" || method == "POST" || method == "PUT" ||
         method == "DELETE";
}

Headers security_headers() {
  return {{"X-Content-Type-Options", "nosniff"},
          {"Cross-Origin-Resource-Policy", "same-origin"},
          {"X-Frame-Options", "DENY"}};
}

// The error word of an answer the server gives itself.
const char* error_word(int status) {
  switch (status) {
    case 403: return "forbidden";
    case 404: return "not_found";
    case 405: return "method_not_allowed";
    case 411: return "length_required";
    case 413: return "too_large";
    case 414: return "uri_too_long";
    case 431: return "head_too_large";
    case 505: return "http_version";
    default: return "bad_request";
  }
}

Headers answer_headers(const vormelind::ApiResponse& response) {
  Headers headers = security_headers();
  if (!response.location.empty()) headers.emplace_back("Location", response.location);
  headers.emplace_back("Cache-Control", response.cacheable ? "max-age=86400" : "no-store");
  // A stored gzip stream goes out as it is, whatever the client takes.
  if (response.data != nullptr && response.gzip) headers.emplace_back("Content-Encoding", "gzip");
  headers.emplace_back("Content-Type", response.content_type);
  return headers;
}

std::string_view answer_body(const vormelind::ApiResponse& response) {
  return response.data != nullptr
             ? std::string_view(reinterpret_cast<const char*>(response.data),
                                static_cast<size_t>(response.size))
             : std::string_view(response.body);
}

}  // namespace

// Named, not file-private: the server's own state, which has a name outside
// this file, holds it.
namespace web_server_parts {

// Answers the main thread gave, carried back to the server's thread.
class Mailbox {
 public:
  struct Letter {
    uint64_t tag;
    uint64_t request;
    vormelind::ApiResponse answer;
  };

  Mailbox() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~Mailbox() {
    if (fd_ >= 0) ::close(fd_);
  }
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;

  int fd() const { return fd_; }

  void deliver(Letter letter) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      letters_.push_back(std::move(letter));
    }
    ring();
  }
  void ring() const {
    uint64_t one = 1;
    ssize_t written = ::write(fd_, &one, sizeof one);
    static_cast<void>(written);
  }
  std::deque<Letter> take() {
    uint64_t count = 0;
    ssize_t got = ::read(fd_, &count, sizeof count);
    static_cast<void>(got);
    std::lock_guard lock(mutex_);
    return std::exchange(letters_, {});
  }
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    letters_.clear();
  }

 private:
  int fd_;
  std::mutex mutex_;
  std::deque<Letter> letters_;
  bool closed_ = false;
};

}  // namespace web_server_parts

using web_server_parts::Mailbox;

namespace {

// A listening socket on the loopback address of `family`; -1 with errno
// when it cannot be had. Address reuse lets a socket in TIME_WAIT go; port
// sharing is never asked for, so a port another program holds is taken.
int listen_on(int family, int port) {
  int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
  sockaddr_storage address{};
  const socklen_t length = loopback_address(family, port, address);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(fd, SOMAXCONN) != 0) {
    int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// A system without IPv6, or without its loopback address, has no [::1]
// for anyone to squat on.
bool lacks_ipv6_loopback(int error) {
  return error == EAFNOSUPPORT || error == EADDRNOTAVAIL || error == EPROTONOSUPPORT;
}

// Raises the process's soft limit on descriptors to what the slots and the
// room need, as far as the hard limit allows, and gives the room that fits.
// Descriptors past 1024 are safe here: the program waits with poll and
// epoll, and what it links uses select() only on descriptors it opens at
// start (the X connection), as a sleep, or after checking the set's size.
size_t room_for_descriptors(const ConnectionLimits& limits) {
  const rlim_t needed = limits.max_connections + limits.max_waiting + kOtherDescriptors;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::min(limits.max_waiting, kLeastRoom);
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? needed : std::min(needed, limit.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  const size_t allowed = limit.rlim_cur == RLIM_INFINITY ? SIZE_MAX : limit.rlim_cur;
  const size_t taken = limits.max_connections + kOtherDescriptors;
  const size_t room = allowed > taken ? allowed - taken : 0;
  return std::min(limits.max_waiting, std::max(room, kLeastRoom));
}

int millis_until(Clock::time_point due, Clock::time_point now) {
  if (due <= now) return 0;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
  return static_cast<int>(std::min<int64_t>(left, INT32_MAX));
}

}  // namespace

socklen_t loopback_address(int family, int port, sockaddr_storage& address) {
  address = sockaddr_storage{};
  if (family == AF_INET6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    v6->sin6_addr = in6addr_loopback;
    return sizeof *v6;
  }
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  v4->sin_family = AF_INET;
  v4->sin_port = htons(static_cast<uint16_t>(port));
  v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return sizeof *v4;
}

struct WebServer::Impl {
  vormelind::ApiBridge* bridge = nullptr;
  int32_t port = 0;
  bool test = false;
  ConnectionLimits limits;
  std::vector<int> listeners;
  bool listening = false;  // the listeners are watched
  Clock::time_point accept_again{};  // while not listening
  bool awaiting_room = false;        // an entry leaving the room ends the pause too
  double accept_tokens = kAcceptBurst;
  Clock::time_point tokens_at{};
  int epoll = -1;
  std::shared_ptr<Mailbox> mailbox;
  std::atomic<bool> stopping{false};
  std::thread thread;
  std::unordered_map<uint64_t, std::unique_ptr<WebConnection>> connections;
  // The slots' deadlines, soonest first, so that a turn reads the due ones
  // rather than every slot. An entry may be stale: its connection gone, or
  // its deadline moved later; it is checked when it comes due.
  using Due = std::pair<Clock::time_point, uint64_t>;
  std::priority_queue<Due, std::vector<Due>, std::greater<>> deadlines;
  uint64_t next_tag = kFirstConnectionTag;
  uint64_t requests = 0;
  // Requests not yet handed to the main thread, in the order they go: one
  // with nothing pipelined behind it first, then in the order they came.
  // Keyed by (pipelined, request number), giving the connection's tag.
  std::map<std::pair<bool, uint64_t>, uint64_t> line;
  size_t handed_over = 0;  // jobs in the bridge or on the main thread
  std::atomic<size_t> waiting{0};  // connections in Phase::Waiting
  std::atomic<size_t> given_way{0};
  // who_gives_way's own, kept for their capacity.
  std::vector<YoungSince> young_silent;
  std::vector<YoungSince> young_arriving;
  WaitingRoom room;
  // A whole entry waits for a slot: none may give way before this time
  // unless a slot changes meanwhile.
  Clock::time_point seat_again{};
  bool slots_changed = false;

  bool bind_pair(int32_t p);
  void run();
  void watch_listeners(bool on);
  void pause_accepting(Clock::time_point until, bool for_a_slot);
  void accept_all(int listener);
  struct Leaving {
    WebConnection* connection;  // null when none may go
    Clock::time_point next;     // when time alone lets one go
  };
  Leaving who_gives_way(Clock::time_point now);
  void give_way(WebConnection& c);
  bool take_accept_token(Clock::time_point now);
  void seat_from_room(Clock::time_point now);
  void seat(uint64_t tag, Clock::time_point now);
  void add_connection(int fd, Clock::time_point now);
  void on_event(WebConnection& c, uint32_t events, Clock::time_point now);
  void receive(WebConnection& c, Clock::time_point now);
  void advance(WebConnection& c, Clock::time_point now);
  bool take_head(WebConnection& c);
  void submit(WebConnection& c, std::string body, Clock::time_point now);
  void hand_over();
  void take_back(WebConnection& c);
  void answer(WebConnection& c, vormelind::ApiResponse&& response);
  void refuse(WebConnection& c, int status);
  void queue_answer(WebConnection& c, int status, Headers headers, std::string_view body,
                    bool close);
  void flush(WebConnection& c, Clock::time_point now);
  void bound_unread(uint64_t keep);
  void deliver_answers();
  void check_deadlines(Clock::time_point now);
  int wait_ms(Clock::time_point now) const;
  void update_events(WebConnection& c);
  void enter(WebConnection& c, Phase phase, Clock::time_point now);
  void track(WebConnection& c);
  void close_connection(uint64_t tag);
  void shut_down();
};

bool WebServer::Impl::bind_pair(int32_t p) {
  int v4 = listen_on(AF_INET, p);
  if (v4 < 0) return false;
  int v6 = listen_on(AF_INET6, p);
  if (v6 < 0 && !lacks_ipv6_loopback(errno)) {
    ::close(v4);
    return false;
  }
  listeners = {v4};
  if (v6 >= 0) listeners.push_back(v6);
  return true;
}

void WebServer::Impl::run() {
  // Named so that its time can be told apart from the main thread's.
  ::pthread_setname_np(::pthread_self(), "quillop-web");
  epoll_event events[kEventBatch];
  while (!stopping.load()) {
    int count = ::epoll_wait(epoll, events, kEventBatch, wait_ms(Clock::now()));
    if (count < 0 && errno != EINTR) break;
    // The time is read afresh for each event: a batch can take a while, and
    // a floor measured from a stale time would be shorter than it says.
    for (int i = 0; i < count; ++i) {
      uint64_t tag = events[i].data.u64;
      if (tag == kWakeTag) {
        deliver_answers();
      } else if (tag < kFirstConnectionTag) {
        accept_all(listeners[tag - kListenTag]);
      } else if (auto found = connections.find(tag); found != connections.end()) {
        on_event(*found->second, events[i].events, Clock::now());
      } else if (room.holds(tag)) {
        room.on_event(tag, events[i].events, Clock::now());
      }
    }
    check_deadlines(Clock::now());
    seat_from_room(Clock::now());
    hand_over();
  }
  shut_down();
}

void WebServer::Impl::watch_listeners(bool on) {
  if (listening == on) return;
  listening = on;
  for (size_t i = 0; i < listeners.size(); ++i) {
    epoll_event event{};
    event.events = on ? static_cast<uint32_t>(EPOLLIN) : 0u;
    event.data.u64 = kListenTag + i;
    ::epoll_ctl(epoll, EPOLL_CTL_MOD, listeners[i], &event);
  }
}

void WebServer::Impl::pause_accepting(Clock::time_point until, bool for_room) {
  accept_again = until;
  awaiting_room = for_room;
  watch_listeners(false);
}

bool WebServer::Impl::take_accept_token(Clock::time_point now) {
  const std::chrono::duration<double> passed = now - tokens_at;
  tokens_at = now;
  accept_tokens = std::min(kAcceptBurst, accept_tokens + passed.count() * kAcceptsPerSecond);
  if (accept_tokens < 1) return false;
  accept_tokens -= 1;
  return true;
}

// Connections are taken out of the system's queue as fast as they come: to
// a free slot while nobody waits for one, else to the room, where one still
// arriving past its floor makes way when it is full. When none may go,
// accepting waits for the first floor to end; a request whole in the
// system's queue is then read the moment it is taken in.
void WebServer::Impl::accept_all(int listener) {
  for (int accepted = 0; accepted < kAcceptBatch; ++accepted) {
    const auto now = Clock::now();
    const bool to_slot = room.empty() && connections.size() < limits.max_connections;
    WaitingRoom::Victim victim{0, Clock::time_point::max()};
    if (!to_slot && room.full()) {
      victim = room.victim(now);
      if (victim.tag == 0) {
        pause_accepting(victim.next, true);
        return;
      }
    }
    if (!take_accept_token(now)) {
      pause_accepting(now + std::chrono::microseconds(static_cast<int64_t>(1e6 / kAcceptsPerSecond)),
                      false);
      return;
    }
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      accept_tokens += 1;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        pause_accepting(now + kAcceptPause, false);
      }
      return;
    }
    if (victim.tag != 0) room.drop(victim.tag);
    // Its floor starts no sooner than it was taken in.
    if (to_slot) {
      add_connection(fd, Clock::now());
    } else {
      room.take_in(next_tag++, fd, Clock::now());
    }
  }
}

// A whole request takes a free slot, or the place of one that gives way;
// then the entries still arriving fill the free slots, the oldest first.
void WebServer::Impl::seat_from_room(Clock::time_point now) {
  while (room.first_whole() != 0) {
    if (connections.size() >= limits.max_connections) {
      if (!slots_changed && now < seat_again) return;
      slots_changed = false;
      const Leaving leaving = who_gives_way(now);
      if (leaving.connection == nullptr) {
        seat_again = leaving.next;
        return;
      }
      give_way(*leaving.connection);
    }
    seat(room.first_whole(), now);
  }
  while (connections.size() < limits.max_connections && room.first_arriving() != 0) {
    seat(room.first_arriving(), now);
  }
}

// From the room to a slot, with its times: its floor and its request's
// time run from when it came, not from now.
void WebServer::Impl::seat(uint64_t tag, Clock::time_point now) {
  RoomEntry entry = room.leave(tag);
  int yes = 1;
  ::setsockopt(entry.fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  auto c = std::make_unique<WebConnection>();
  c->tag = tag;
  c->fd = entry.fd;
  c->since = entry.accepted;
  c->last_io = now;
  c->last_done = entry.accepted;
  c->accepted = entry.accepted;
  c->peer_done = entry.peer_done;
  c->close_after = entry.peer_done;
  c->watched = true;  // its watch changes to the slot's own
  c->events = ~0u;
  WebConnection& seated = *c;
  connections.emplace(tag, std::move(c));
  track(seated);
  slots_changed = true;
  seated.in = std::move(entry.in);
  if (!seated.in.empty()) enter(seated, Phase::Reading, entry.first_byte);
  advance(seated, now);
  if (connections.count(tag) != 0 && !seated.peer_done) receive(seated, now);
}

namespace {

// The least of the `count` largest in `young`, which it reorders; the least
// of all when there are no more than that.
YoungSince newest_from(std::vector<YoungSince>& young, size_t count) {
  if (young.size() <= count) return {};
  auto last_spared = young.begin() + static_cast<std::ptrdiff_t>(count - 1);
  std::nth_element(young.begin(), last_spared, young.end(), std::greater<>());
  return *last_spared;
}

}  // namespace

// The choice is give_way_rank's; here only which young ones are the newest
// of their kind, since that compares connections with each other. Those
// left alone for their first second are so few that a newcomer waits only
// while all the rest wait for their answers or are within their floor,
// which both end soon.
WebServer::Impl::Leaving WebServer::Impl::who_gives_way(Clock::time_point now) {
  young_silent.clear();
  young_arriving.clear();
  for (const auto& [tag, c] : connections) {
    const SlotView view = view_of(*c);
    switch (young_kind(view, now)) {
      case Young::Silent: young_silent.emplace_back(c->accepted, tag); break;
      case Young::Arriving: young_arriving.emplace_back(c->since, tag); break;
      case Young::No: break;
    }
  }
  const YoungSince spared_silent = newest_from(young_silent, kSparedSilent);
  const YoungSince spared_arriving = newest_from(young_arriving, kSparedArriving);
  Leaving leaving{nullptr, Clock::time_point::max()};
  GiveWayRank best;
  for (const auto& [tag, c] : connections) {
    const SlotView view = view_of(*c);
    const Young young = young_kind(view, now);
    const bool among_newest =
        (young == Young::Silent && YoungSince(c->accepted, tag) >= spared_silent) ||
        (young == Young::Arriving && YoungSince(c->since, tag) >= spared_arriving);
    GiveWayRank rank = give_way_rank(view, now, among_newest);
    if (rank.standing == Standing::Kept) {
      leaving.next = std::min(leaving.next, rank.kept_until);
    } else if (leaving.connection == nullptr || rank.goes_before(best)) {
      leaving.connection = c.get();
      best = rank;
    }
  }
  return leaving;
}

// A request in line that gives way never ran: it is answered busy, and what
// was pipelined behind it goes with the connection.
void WebServer::Impl::give_way(WebConnection& c) {
  const uint64_t tag = c.tag;
  ++given_way;
  if (c.phase == Phase::Waiting) {
    take_back(c);
    c.in.clear();
    c.close_after = true;
    answer(c, vormelind::error_response(503, "busy"));
  }
  close_connection(tag);
}

void WebServer::Impl::add_connection(int fd, Clock::time_point now) {
  // An answer goes out in one piece, but a large one in several sends.
  int yes = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  auto c = std::make_unique<WebConnection>();
  c->tag = next_tag++;
  c->fd = fd;
  c->since = now;
  c->last_io = now;
  c->last_done = now;
  c->accepted = now;
  update_events(*c);
  WebConnection& added = *c;
  connections.emplace(c->tag, std::move(c));
  track(added);
  // Read before it can be chosen to give way: a request already sent moves
  // it on at once.
  receive(added, now);
}

void WebServer::Impl::on_event(WebConnection& c, uint32_t events, Clock::time_point now) {
  uint64_t tag = c.tag;
  // Hung up both ways or reset: no answer can reach the client any more.
  if ((events & (EPOLLERR | EPOLLHUP)) != 0) {
    close_connection(tag);
    return;
  }
  if ((events & EPOLLOUT) != 0) flush(c, now);
  if (connections.count(tag) == 0) return;
  if ((events & EPOLLIN) != 0) receive(c, now);
}

void WebServer::Impl::receive(WebConnection& c, Clock::time_point now) {
  char chunk[kReadChunkBytes];
  ssize_t got;
  do {
    got = ::recv(c.fd, chunk, sizeof chunk, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (got <= 0) {
    c.peer_done = true;
    // An answer on its way still goes out; anything else is over.
    if (c.phase == Phase::Waiting || (c.phase == Phase::Writing && !c.out.empty())) {
      c.close_after = true;
      update_events(c);
      return;
    }
    close_connection(c.tag);
    return;
  }
  c.last_io = now;
  if (c.phase == Phase::Closing) {
    c.lingered += static_cast<size_t>(got);
    if (c.lingered > kMaxLingerBytes) close_connection(c.tag);
    return;
  }
  c.in.append(chunk, static_cast<size_t>(got));
  advance(c, now);
}

// Takes the requests in the bytes received, one at a time.
void WebServer::Impl::advance(WebConnection& c, Clock::time_point now) {
  uint64_t tag = c.tag;
  while (c.phase == Phase::Idle || c.phase == Phase::Reading) {
    // The request's time runs from its first byte, blank lines included.
    if (c.phase == Phase::Idle) {
      if (c.in.empty()) break;
      enter(c, Phase::Reading, now);
      c.head = RequestHead{};
    }
    if (c.head_bytes == 0) {
      // Blank lines before a request are allowed and skipped.
      size_t start = c.in.find_first_not_of("\r\n");
      c.in.erase(0, start == std::string::npos ? c.in.size() : start);
      if (!take_head(c)) {
        if (connections.count(tag) == 0) return;  // refused and already gone
        break;
      }
    }
    if (c.phase != Phase::Reading || c.in.size() < c.head_bytes + c.body_bytes) break;
    std::string body = c.in.substr(c.head_bytes, c.body_bytes);
    c.in.erase(0, c.head_bytes + c.body_bytes);
    c.head_bytes = 0;
    submit(c, std::move(body), now);
  }
  if (c.phase == Phase::Reading && c.out_at < c.out.size()) {
    flush(c, now);  // the "100 Continue"
    return;
  }
  update_events(c);
}

// Reads and judges a whole head; false while it is still coming or when
// the request was refused. Every refusal ends the connection, so the body
// that was never read cannot pass for a request of its own.
bool WebServer::Impl::take_head(WebConnection& c) {
  HeadEnd end = find_head_end(c.in, limits.max_head_bytes, limits.max_head_lines);
  if (end.status != 0) {
    refuse(c, end.status);
    return false;
  }
  if (end.length == 0) return false;
  std::string_view head(c.in.data(), end.length);
  int status = parse_head(head, c.head);
  BodyLength body;
  if (status == 0) body = body_length(c.head, kMaxRequestBodyBytes);
  if (status == 0 && !is_allowed_request(guard_request_from_head(c.head.method, head), port)) {
    status = 403;
  }
  if (status == 0) status = body.status;
  if (status == 0 && !is_routed_method(c.head.method)) status = 405;
  if (status == 0 && !test && starts_with_test(c.head.path)) status = 404;
  if (status != 0) {
    refuse(c, status);
    return false;
  }
  c.head_bytes = end.length;
  c.body_bytes = body.length;
  const std::string* expect = c.head.find("Expect");
  if (body.length > 0 && expect != nullptr && same_name(*expect, "100-continue")) {
    c.out += "HTTP/1.1 100 Continue\r\n\r\n";
  }
  return true;
}

// Puts the request in line; hand_over sends it on.
void WebServer::Impl::submit(WebConnection& c, std::string body, Clock::time_point now) {
  vormelind::ApiRequest& forwarded = c.pending;
  forwarded.method = c.head.method;
  forwarded.path = c.head.path;
  forwarded.body = std::move(body);
  forwarded.host = c.head.value("Host");
  forwarded.authorization = c.head.value("Authorization");
  forwarded.password = c.head.value("X-Password");
  c.close_after = c.close_after || wants_close(c.head) ||
                  c.answered + 1 >= kMaxRequestsPerConnection;
  enter(c, Phase::Waiting, now);
  c.request = ++requests;
  c.in_line = true;
  c.place = {!c.in.empty(), c.request};
  line.emplace(c.place, c.tag);
}

void WebServer::Impl::hand_over() {
  while (handed_over < kHandedOverAtOnce && !line.empty()) {
    WebConnection& c = *connections.at(line.begin()->second);
    line.erase(line.begin());
    c.in_line = false;
    ++handed_over;
    c.job = bridge->post(c.pending, [mailbox = mailbox, tag = c.tag,
                                     request = c.request](vormelind::ApiResponse&& answer) {
      mailbox->deliver({tag, request, std::move(answer)});
    });
    c.pending = {};
  }
}

// A waiting request leaves before its answer. A job the main thread has
// begun runs to its end; its answer is dropped.
void WebServer::Impl::take_back(WebConnection& c) {
  if (c.in_line) {
    line.erase(c.place);
    c.in_line = false;
    c.pending = {};
    return;
  }
  if (bridge->withdraw(c.job)) --handed_over;
}

void WebServer::Impl::answer(WebConnection& c, vormelind::ApiResponse&& response) {
  uint64_t tag = c.tag;
  queue_answer(c, response.status, answer_headers(response), answer_body(response),
               c.close_after);
  auto found = connections.find(tag);
  if (found != connections.end() && found->second->phase != Phase::Waiting) slots_changed = true;
}

void WebServer::Impl::refuse(WebConnection& c, int status) {
  Headers headers = security_headers();
  if (status == 405) headers.emplace_back("Allow", "GET, HEAD, POST, PUT, DELETE");
  headers.emplace_back("Content-Type", kJsonType);
  std::string body = std::string("{\"error\":\"") + error_word(status) + "\"}";
  c.in.clear();
  queue_answer(c, status, std::move(headers), body, true);
}

void WebServer::Impl::queue_answer(WebConnection& c, int status, Headers headers,
                                   std::string_view body, bool close) {
  c.out += answer_head(status, headers, body.size(), close);
  if (c.head.method != "HEAD") c.out.append(body);
  ++c.answered;
  c.close_after = close;
  uint64_t tag = c.tag;
  auto now = Clock::now();
  enter(c, close ? Phase::Closing : Phase::Writing, now);
  c.last_io = now;
  c.last_done = now;
  flush(c, now);
  bound_unread(tag);
}

void WebServer::Impl::flush(WebConnection& c, Clock::time_point now) {
  while (c.out_at < c.out.size()) {
    ssize_t sent = ::send(c.fd, c.out.data() + c.out_at, c.out.size() - c.out_at, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (sent <= 0) {
      close_connection(c.tag);
      return;
    }
    c.out_at += static_cast<size_t>(sent);
    c.last_io = now;
  }
  if (c.out_at < c.out.size()) {
    // What the socket took is held no longer; copying the rest is cheap
    // once it is the smaller part.
    if (c.out_at > c.out.size() / 2) {
      c.out = c.out.substr(c.out_at);
      c.out_at = 0;
    }
    update_events(c);
    return;
  }
  std::string().swap(c.out);  // a large answer's buffer is not kept for the next
  c.out_at = 0;
  if (c.phase == Phase::Closing || (c.phase == Phase::Writing && c.close_after)) {
    if (c.peer_done) {
      close_connection(c.tag);
      return;
    }
    enter(c, Phase::Closing, now);  // the linger's own time
    if (!c.write_shut) ::shutdown(c.fd, SHUT_WR);
    c.write_shut = true;
    c.last_io = now;
    c.last_done = now;
    update_events(c);
    return;
  }
  if (c.phase == Phase::Writing) {
    enter(c, Phase::Idle, now);
    c.last_io = now;
    c.last_done = now;
    advance(c, now);  // a pipelined request may be waiting
    return;
  }
  update_events(c);
}

// The memory of answers that clients leave unread is held up to a total;
// past it, the connection that has taken nothing for longest is closed,
// until the rest fits. The one just answered stays, so one answer larger
// than the total still goes out.
void WebServer::Impl::bound_unread(uint64_t keep) {
  struct Held {
    Clock::time_point last_io;
    uint64_t tag;
    size_t bytes;
  };
  auto unread = [](const WebConnection& c) {
    return c.out_at < c.out.size() ? c.out.capacity() : 0;
  };
  size_t total = 0;
  for (const auto& [tag, c] : connections) total += unread(*c);
  if (total <= limits.max_unread_bytes) return;  // the usual case: nothing to sort
  std::vector<Held> held;
  for (const auto& [tag, c] : connections) {
    size_t bytes = unread(*c);
    if (bytes > 0 && tag != keep) held.push_back({c->last_io, tag, bytes});
  }
  std::sort(held.begin(), held.end(),
            [](const Held& a, const Held& b) { return a.last_io < b.last_io; });
  for (const Held& slowest : held) {
    if (total <= limits.max_unread_bytes) break;
    close_connection(slowest.tag);
    total -= slowest.bytes;
  }
}

void WebServer::Impl::deliver_answers() {
  // One letter at a time, so that each answer is freed once it is queued.
  for (std::deque<Mailbox::Letter> letters = mailbox->take(); !letters.empty();
       letters.pop_front()) {
    Mailbox::Letter& letter = letters.front();
    --handed_over;
    auto found = connections.find(letter.tag);
    if (found == connections.end()) continue;
    WebConnection& c = *found->second;
    // An answer that comes after the busy one is dropped.
    if (c.phase != Phase::Waiting || c.request != letter.request) continue;
    answer(c, std::move(letter.answer));
  }
}

void WebServer::Impl::check_deadlines(Clock::time_point now) {
  std::vector<uint64_t> expired;
  while (!deadlines.empty() && deadlines.top().first <= now) {
    const auto [due, tag] = deadlines.top();
    deadlines.pop();
    auto found = connections.find(tag);
    if (found == connections.end()) continue;
    WebConnection& c = *found->second;
    if (due == c.queued) c.queued = Clock::time_point::max();
    if (deadline_of(c, limits.request_ms) <= now) {
      expired.push_back(tag);
    } else {
      track(c);
    }
  }
  if (connections.empty()) deadlines = {};
  for (uint64_t tag : expired) {
    auto found = connections.find(tag);
    if (found == connections.end()) continue;
    WebConnection& c = *found->second;
    if (c.phase != Phase::Waiting) {
      close_connection(tag);
      continue;
    }
    take_back(c);
    answer(c, vormelind::error_response(503, "busy"));
  }
  room.end_overdue(now);
  if (!listening && accept_again <= now) watch_listeners(true);
}

// Until the next deadline; with nothing due the thread sleeps until a
// socket or the mailbox wakes it.
int WebServer::Impl::wait_ms(Clock::time_point now) const {
  if (connections.empty() && room.empty() && listening) return -1;
  Clock::time_point next = deadlines.empty() ? Clock::time_point::max() : deadlines.top().first;
  next = std::min(next, room.next_deadline());
  if (room.first_whole() != 0) next = std::min(next, std::max(seat_again, now));
  if (!listening) next = std::min(next, std::max(accept_again, now));
  return next == Clock::time_point::max() ? -1 : millis_until(next, now);
}

void WebServer::Impl::update_events(WebConnection& c) {
  const uint32_t wanted = wanted_events(c);
  if (c.watched && wanted == c.events) return;
  epoll_event event{};
  event.events = wanted;
  event.data.u64 = c.tag;
  ::epoll_ctl(epoll, c.watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.fd, &event);
  c.watched = true;
  c.events = wanted;
}

void WebServer::Impl::enter(WebConnection& c, Phase phase, Clock::time_point now) {
  if (c.phase == Phase::Waiting) --waiting;
  if (phase == Phase::Waiting) ++waiting;
  c.phase = phase;
  c.since = now;
  slots_changed = true;
  track(c);
}

// Only a new phase or its start brings a deadline sooner; more bytes move
// it later, which the queue learns when the earlier one comes due.
void WebServer::Impl::track(WebConnection& c) {
  const Clock::time_point due = deadline_of(c, limits.request_ms);
  if (due >= c.queued) return;
  c.queued = due;
  deadlines.emplace(due, c.tag);
}

void WebServer::Impl::close_connection(uint64_t tag) {
  auto found = connections.find(tag);
  if (found == connections.end()) return;
  WebConnection& c = *found->second;
  if (c.phase == Phase::Waiting) {
    take_back(c);
    --waiting;
  }
  ::close(c.fd);  // also takes it out of epoll
  connections.erase(found);
  slots_changed = true;
  if (!listening && !awaiting_room && accept_again <= Clock::now()) watch_listeners(true);
}

// Whatever waits for the main thread now would wait in vain: it gets the
// busy answer at once, as far as the socket takes it.
void WebServer::Impl::shut_down() {
  mailbox->close();
  std::vector<uint64_t> tags;
  for (const auto& [tag, c] : connections) tags.push_back(tag);
  for (uint64_t tag : tags) {
    auto found = connections.find(tag);
    if (found == connections.end()) continue;
    WebConnection& c = *found->second;
    if (c.phase == Phase::Waiting) {
      take_back(c);
      c.close_after = true;
      answer(c, vormelind::error_response(503, "busy"));
    }
    close_connection(tag);
  }
  room.close_all();
  for (int fd : listeners) ::close(fd);
  listeners.clear();
  ::close(epoll);
  epoll = -1;
}

WebServer::WebServer() : impl_(std::make_unique<Impl>()) {}

WebServer::~WebServer() { stop(); }

int32_t WebServer::start(int32_t port, vormelind::ApiBridge* bridge, bool test,
                         const ConnectionLimits& limits) {
  Impl& impl = *impl_;
  impl.bridge = bridge;
  impl.test = test;
  impl.limits = limits;
  impl.tokens_at = Clock::now();
  int32_t bound = 0;
  for (int32_t p = port; p < port + kPortAttempts && bound == 0; ++p) {
    if (impl.bind_pair(p)) bound = p;
  }
  if (bound == 0) return 0;
  impl.mailbox = std::make_shared<Mailbox>();
  impl.epoll = ::epoll_create1(EPOLL_CLOEXEC);
  if (impl.epoll < 0 || impl.mailbox->fd() < 0) {
    for (int fd : impl.listeners) ::close(fd);
    impl.listeners.clear();
    if (impl.epoll >= 0) ::close(impl.epoll);
    return 0;
  }
  epoll_event wake{};
  wake.events = EPOLLIN;
  wake.data.u64 = kWakeTag;
  ::epoll_ctl(impl.epoll, EPOLL_CTL_ADD, impl.mailbox->fd(), &wake);
  for (size_t i = 0; i < impl.listeners.size(); ++i) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kListenTag + i;
    ::epoll_ctl(impl.epoll, EPOLL_CTL_ADD, impl.listeners[i], &event);
  }
  impl.listening = true;
  impl.port = bound;
  const vormelind::ApiResponse busy = vormelind::error_response(503, "busy");
  const std::string_view busy_body = answer_body(busy);
  impl.room.open({impl.epoll, room_for_descriptors(limits), limits.max_head_bytes,
                  limits.max_head_lines,
                  answer_head(busy.status, answer_headers(busy), busy_body.size(), true),
                  std::string(busy_body), [&impl] {
                    if (!impl.listening && impl.awaiting_room) impl.watch_listeners(true);
                  }});
  impl.thread = std::thread([&impl] { impl.run(); });
  return bound;
}

void WebServer::stop() {
  if (!impl_ || !impl_->thread.joinable()) return;
  impl_->stopping = true;
  impl_->mailbox->ring();
  impl_->thread.join();
}

int32_t WebServer::port() const { return impl_->port; }

size_t WebServer::waiting() const { return impl_->waiting.load(); }

size_t WebServer::room_capacity() const { return impl_->room.capacity(); }

size_t WebServer::in_room() const { return impl_->room.count(); }

size_t WebServer::given_way() const { return impl_->given_way.load(); }

}  // namespace tavik
