/*
 * Tests how deliver_body hands a finished answer to the request's sink. A 200 body within
 * max_bytes goes out in pieces of up to 2048 bytes and is then released; a longer one is dropped
 * before the first piece. A 401, or a request without a sink, keeps its body.
 */
#include "core/ha_http_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vormelind {
namespace {

struct PieceSink : HaBodySink {
  std::vector<std::string> pieces;
  size_t refuse_at = SIZE_MAX;  // index of the first refused piece
  bool write(const char* bytes, size_t length) override {
    // The piece is stored before the verdict, so a refused one is counted too, and size() - 1 is
    // its index.
    pieces.emplace_back(bytes, length);
    return pieces.size() - 1 < refuse_at;
  }
};

std::string joined(const std::vector<std::string>& pieces) {
  std::string all;
  for (const std::string& piece : pieces) all += piece;
  return all;
}

HaHttpResult answer(int status, const std::string& body) {
  HaHttpResult result;
  result.status = status;
  result.body = body;
  return result;
}

TEST(HaHttpRequestDeliverBody, PassesThePieceByPieceAndEmptiesTheBody) {
  std::string body;
  // The pattern repeats every 26 bytes, which doesn't divide 2048, so swapped pieces would change
  // the joined text.
  for (int i = 0; i < 5000; ++i) body += static_cast<char>('a' + i % 26);
  // 5000 is exactly the body's length: a body at the limit is still allowed.
  for (uint64_t max_bytes : {uint64_t{5000}, uint64_t{100000}}) {
    PieceSink sink;
    HaHttpRequest request;
    request.sink = &sink;
    request.max_bytes = max_bytes;
    HaHttpResult result = answer(200, body);
    request.deliver_body(result);
    ASSERT_EQ(sink.pieces.size(), 3u);
    EXPECT_EQ(sink.pieces[0].size(), 2048u);
    EXPECT_EQ(sink.pieces[2].size(), 5000u - 4096u);
    EXPECT_EQ(joined(sink.pieces), body);
    EXPECT_EQ(result.status, 200);
    EXPECT_TRUE(result.body.empty());
    // Clearing alone may keep the buffer; the capacity of an empty string shows that the memory
    // was given back.
    EXPECT_EQ(result.body.capacity(), std::string().capacity());
    EXPECT_EQ(result.error, "");
  }
}

TEST(HaHttpRequestDeliverBody, StopsAtTheFirstRefusedPieceSilently) {
  PieceSink sink;
  sink.refuse_at = 1;
  HaHttpRequest request;
  request.sink = &sink;
  request.max_bytes = 10000;
  HaHttpResult result = answer(200, std::string(7000, 'x'));
  request.deliver_body(result);
  // 7000 bytes would make four pieces; piece 0 is taken, piece 1 refused, and none follow.
  // Stopping is the sink's choice, so status and error stay as for success.
  EXPECT_EQ(sink.pieces.size(), 2u);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(result.body.empty());
}

TEST(HaHttpRequestDeliverBody, TooLongBodyIsDroppedUnseen) {
  PieceSink sink;
  HaHttpRequest request;
  request.sink = &sink;
  request.max_bytes = 99;
  HaHttpResult result = answer(200, std::string(100, 'x'));
  request.deliver_body(result);
  EXPECT_TRUE(sink.pieces.empty());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.error, "too_large");
  EXPECT_TRUE(result.body.empty());
}

TEST(HaHttpRequestDeliverBody, LeavesOtherStatusesAndSinklessRequestsAlone) {
  PieceSink sink;
  HaHttpRequest with_sink;
  with_sink.sink = &sink;
  // Far below the body's length, so applying the limit to a 401 would lose the error message.
  with_sink.max_bytes = 1;
  HaHttpResult unauthorized = answer(401, "{\"message\":\"no\"}");
  with_sink.deliver_body(unauthorized);
  EXPECT_EQ(unauthorized.status, 401);
  EXPECT_EQ(unauthorized.body, "{\"message\":\"no\"}");
  EXPECT_TRUE(sink.pieces.empty());

  HaHttpRequest without_sink;
  HaHttpResult ok = answer(200, "abc");
  without_sink.deliver_body(ok);
  EXPECT_EQ(ok.body, "abc");
}

}  // namespace
}  // namespace vormelind
