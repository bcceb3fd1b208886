#include "desktop/web/http_wire.h"

#include <gtest/gtest.h>

#include <string>

namespace tavik {
namespace {

TEST(HttpWireTest, FindsTheEndOfAHeadWithinItsLimits) {
  struct Case {
    std::string bytes;
    int status;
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
    BodyLength body = body_length(head, 100);
    EXPECT_EQ(body.status, c.status) << c.head;
    EXPECT_EQ(body.length, c.length) << c.head;
    EXPECT_EQ(wants_close(head), c.close) << c.head;
  }
}

}  // namespace
}  // namespace tavik
