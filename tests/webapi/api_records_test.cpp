/*
 * Checks the helpers that fill an API response with a JSON body. One test covers which parts of an
 * error body are written, the other how a response used for something else is reset.
 */
#include "webapi/api_records.h"

#include <gtest/gtest.h>

namespace vormelind {
namespace {

TEST(ApiRecordsTest, ErrorBodiesNameOnlyWhatIsGiven) {
  struct Case {
    const char* field;
    const char* reason;
    const char* body;
  };
  // A null pointer leaves the member out, whereas an empty text is still written as "". Field and
  // reason are independent of each other.
  const Case cases[] = {
      {nullptr, nullptr, R"({"error":"e"})"},
      {"new", "range", R"({"error":"e","field":"new","reason":"range"})"},
      {"", nullptr, R"({"error":"e","field":""})"},
      {nullptr, "type", R"({"error":"e","reason":"type"})"},
  };
  for (const Case& c : cases) {
    ApiResponse response;
    send_error_body(response, 400, "e", c.field, c.reason);
    EXPECT_EQ(response.status, 400);
    EXPECT_EQ(response.content_type, "application/json");
    EXPECT_EQ(response.body, c.body);
  }
}

TEST(ApiRecordsTest, JsonAnswerLeavesNothingOfAStaticFileBehind) {
  // Every field is set to something unlike its expected value, so one that the helper forgets to
  // reset shows up.
  static const uint8_t kBytes[] = {1, 2, 3};
  ApiResponse response;
  response.content_type = "image/png";
  response.data = kBytes;
  response.size = sizeof kBytes;
  response.gzip = true;
  response.cacheable = true;
  response.location = "http://x/";

  send_ok(response);

  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.content_type, "application/json");
  EXPECT_EQ(response.body, R"({"ok":true})");
  EXPECT_EQ(response.data, nullptr);
  EXPECT_EQ(response.size, 0u);
  EXPECT_FALSE(response.gzip);
  EXPECT_FALSE(response.cacheable);
  EXPECT_TRUE(response.location.empty());
}

}  // namespace
}  // namespace vormelind
