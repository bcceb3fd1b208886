/*
 * Runs tables of raw request bytes through the steps of reading a request: finding where the head
 * ends, parsing it, then taking the body's length and the connection's fate from the parsed head.
 * A status of 0 means the bytes are acceptable so far, and any other is the HTTP status to refuse
 * with. The last test judges a request that may still have part of its body unread in the socket.
 * Each check prints its row's input or name, because the loops share one line of code among many
 * cases.
 */
#include "desktop/web/http_wire.h"
#include "desktop/web/waiting_room.h"

#include <gtest/gtest.h>

#include <string>

namespace tavik {
namespace {

TEST(HttpWireTest, FindsTheEndOfAHeadWithinItsLimits) {
  struct Case {
    std::string bytes;
    int status;
    // Counts the bytes up to and including the blank line, so a body behind it is left out: 16 + 9
    // + 2 = 27 in the first row. It is 0 while the head is incomplete or when it is refused.
    size_t length;
  };
  const std::string many_lines = "GET / HTTP/1.1\r\n" + std::string(5, '\n');
  const Case cases[] = {
      {"GET / HTTP/1.1\r\nHost: a\r\n\r\nbody", 0, 27},
      {"GET / HTTP/1.1\nHost: a\n\n", 0, 24},
      {"GET / HTTP/1.1\r\nHost: a\r\n", 0, 0},  // still coming
      {"GET / HTTP/1.1\r\n" + std::string(90, 'x'), 431, 0},
      {"GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\n\r\n", 431, 0},
      {"GET /" + std::string(9000, 'a'), 414, 0},
  };
  for (const Case& c : cases) {
    // The limits are 100 bytes and 3 lines. The row with 90 x's has 106 bytes and breaks the
    // first; the row with A, B and C has only 36 bytes, but three header lines are already too
    // many. The row of 9005 bytes never ends its request line, which gives 414 instead of 431.
    HeadEnd end = find_head_end(c.bytes, 100, 3);
    EXPECT_EQ(end.status, c.status) << c.bytes.substr(0, 40);
    EXPECT_EQ(end.length, c.length) << c.bytes.substr(0, 40);
  }
}

TEST(HttpWireTest, ParsesSoundHeadsAndRefusesAmbiguousOnes) {
  struct Case {
    const char* head;
    int status;
  };
  const Case cases[] = {
      {"GET /a%20b?x=1 HTTP/1.1\r\nHost: h\r\n\r\n", 0},
      {"GET / HTTP/1.0\r\n\r\n", 0},
      {"GET / HTTP/2.0\r\n\r\n", 505},
      {"GET /  HTTP/1.1\r\n\r\n", 400},
      {"GET http://x/ HTTP/1.1\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost : h\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: h\r\n folded\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nNo colon\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nX: a\x01\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    RequestHead head;
    EXPECT_EQ(parse_head(c.head, head), c.status) << c.head;
  }
  RequestHead head;
  // One head covers several rules: %20 is decoded while the malformed %zz stays as written, the
  // query is cut from the path, spaces around a value are trimmed, names match in any case, and
  // the first of two Host lines wins. A header that is absent reads as an empty string.
  ASSERT_EQ(parse_head("PUT /a%20b%zz?x=1 HTTP/1.1\r\nhost:  h \r\nHost: i\r\n\r\n", head), 0);
  EXPECT_EQ(head.method, "PUT");
  EXPECT_EQ(head.path, "/a b%zz");
  EXPECT_EQ(head.value("HOST"), "h");
  EXPECT_EQ(head.value("Origin"), "");
}

TEST(HttpWireTest, BodyLengthAndConnection) {
  struct Case {
    const char* head;
    int status;
    size_t length;
    bool close;
  };
  const Case cases[] = {
      {"POST / HTTP/1.1\r\n\r\n", 0, 0, false},
      {"POST / HTTP/1.1\r\nContent-Length: 12\r\ncontent-length: 12\r\n\r\n", 0, 12, false},
      {"POST / HTTP/1.1\r\nContent-Length: 100\r\nConnection: Keep-Alive, Close\r\n\r\n", 0, 100,
       true},
      {"POST / HTTP/1.1\r\nContent-Length: 101\r\n\r\n", 413, 0, false},
      {"POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400, 0, false},
      {"POST / HTTP/1.1\r\nContent-Length: +1\r\n\r\n", 400, 0, false},
      {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 400, 0, false},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 411, 0, false},
      {"POST / HTTP/1.0\r\n\r\n", 0, 0, true},
      {"POST / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", 0, 0, false},
  };
  for (const Case& c : cases) {
    RequestHead head;
    ASSERT_EQ(parse_head(c.head, head), 0) << c.head;
    // The limit of 100 is inclusive: 100 passes and 101 gives 413. Repeated lengths are accepted
    // only when they agree, and a number too big to hold is malformed (400), not merely too large.
    BodyLength body = body_length(head, 100);
    EXPECT_EQ(body.status, c.status) << c.head;
    EXPECT_EQ(body.length, c.length) << c.head;
    // HTTP/1.1 stays open unless Connection lists close, in any case and among other words;
    // HTTP/1.0 closes unless it asks for keep-alive.
    EXPECT_EQ(wants_close(head), c.close) << c.head;
  }
}

// In the room a request is whole once its head is read and the rest of its
// body waits in the socket; one refused, or whose client waits for "100
// Continue", needs its slot at once.
TEST(RoomArrivalTest, WholeWhenTheHeadIsReadAndTheBodyWaits) {
  struct Case {
    const char* name;
    std::string read;
    size_t unread;
    bool whole;
  };
  const std::string save = "PUT /api/settings HTTP/1.1\r\nHost: a\r\nContent-Length: 10\r\n\r\n";
  const Case cases[] = {
      {"nothing yet", "", 0, false},
      {"a head begun", "GET / HTTP/1.1\r\nHo", 0, false},
      {"a page's head", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", 0, true},
      {"blank lines before it", "\r\n\r\nGET / HTTP/1.1\r\nHost: a\r\n\r\n", 0, true},
      {"a body short by a byte", save + "{\"a\"", 5, false},
      {"the rest of its body waiting", save + "{\"a\"", 6, true},
      {"a body waiting for 100 Continue",
       "PUT / HTTP/1.1\r\nHost: a\r\nContent-Length: 10\r\nExpect: 100-continue\r\n\r\n", 0,
       true},
      {"a head refused", "GARBAGE\r\n\r\n", 0, true},
      {"a head longer than the room reads",
       "GET / HTTP/1.1\r\nCookie: " + std::string(kRoomHeadBytes, 'c'), 0, true},
      {"a transfer coding", "PUT / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n", 0,
       true},
  };
  for (const Case& c : cases) {
    const Arrival arrival = judge_arrival(c.read, 16384, 100);
    // The body counts as there when read and unread bytes together reach Content-Length. The save
    // rows have read 4 of 10 body bytes, so 5 more in the socket fall short and 6 complete it.
    EXPECT_EQ(arrival.whole(c.read.size(), c.unread), c.whole) << c.name;
  }
}

}  // namespace
}  // namespace tavik
