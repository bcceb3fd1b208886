/*
 * Checks the helpers behind the desktop's test interface and the router that spreads requests over
 * three handlers. The helpers read typed parameters from a JSON body, turn hex text into samples,
 * stop and step a clock, scale image coordinates and write an integer array into a document. The
 * router tests use stub handlers whose bodies tell which one answered, and a core answer that each
 * test can alter between requests to see when the router adds to it.
 */
#include "desktop/web/test_api.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/build_id.h"
#include "desktop/web/desktop_router.h"

namespace tavik {
namespace {

using vormelind::ApiRequest;
using vormelind::ApiResponse;

TEST(TestParamsTest, ReadsEachParameterByItsType) {
  // A value counts only if it is written as an integer that fits: 7.5, 1e2 (although it equals
  // 100) and 4294967296, which is 2 to the 32nd, all give the fallback.
  TestParams params(R"({"i":7,"f":7.5,"e":1e2,"big":4294967296,"s":"x","b":false,"n":1})");
  EXPECT_EQ(params.integer("i", 3), 7);
  EXPECT_EQ(params.integer("f", 3), 3);
  EXPECT_EQ(params.integer("e", 3), 3);
  EXPECT_EQ(params.integer("big", 3), 3);
  EXPECT_EQ(params.integer("s", 3), 3);
  EXPECT_EQ(params.text("s", "d"), "x");
  EXPECT_EQ(params.text("i", "d"), "d");
  EXPECT_FALSE(params.boolean("b", true));
  EXPECT_TRUE(params.boolean("n", true));  // 1 is no boolean
  EXPECT_TRUE(params.boolean("missing", true));
  // Empty, broken or non-object bodies act like an object without members, so each read gives its
  // fallback.
  for (const char* body : {"", "{", "[1]", "\"text\"", "null"}) {
    TestParams empty(body);
    EXPECT_EQ(empty.integer("i", 9), 9) << body;
    EXPECT_EQ(empty.text("s", "d"), "d") << body;
  }
}

TEST(DecodePcmTest, ReadsFourHexDigitsPerSample) {
  EXPECT_EQ(decode_pcm("7fff8000"), (std::vector<int16_t>{32767, -32768}));
  // The two characters left after the last full group of four are dropped, and so are the three of
  // "7ff" below.
  EXPECT_EQ(decode_pcm("ffff0001zz"), (std::vector<int16_t>{-1, 1}));
  EXPECT_TRUE(decode_pcm("7ff").empty());
  EXPECT_TRUE(decode_pcm("").empty());
  // A sign, a "0x" prefix, leading blanks; digits stop at the first other byte.
  EXPECT_EQ(decode_pcm("-0010x1f 7f1g2h"), (std::vector<int16_t>{-1, 31, 2033}));
  EXPECT_EQ(decode_pcm("zzzz"), (std::vector<int16_t>{0}));
}

TEST(TestClockTest, StopsStepsAndReleases) {
  sim::SimOptions clock;
  step_test_clock(TestParams(""), 1000, clock);
  EXPECT_TRUE(clock.clock_stopped.load());
  EXPECT_EQ(clock.frozen_ms.load(), 1000u);
  // Stopped, it stays where it is whatever the real clock says.
  step_test_clock(TestParams("{}"), 5000, clock);
  EXPECT_EQ(clock.frozen_ms.load(), 1000u);
  // Steps add to the frozen time, not to the real one: 1000 + 250 + 250 is 1500 although the real
  // clock says 5000.
  step_test_clock(TestParams(R"({"ms":250})"), 5000, clock);
  step_test_clock(TestParams(R"({"ms":250})"), 5000, clock);
  EXPECT_EQ(clock.frozen_ms.load(), 1500u);
  // A step past the counter's end wraps as the real counter does.
  clock.frozen_ms.store(UINT32_MAX - 9);
  // The start is 4294967286; adding 20 passes 2 to the 32nd by 10.
  step_test_clock(TestParams(R"({"ms":20})"), 0, clock);
  EXPECT_EQ(clock.frozen_ms.load(), 10u);
  step_test_clock(TestParams(R"({"ms":2147483647})"), 0, clock);
  EXPECT_EQ(clock.frozen_ms.load(), 2147483657u);

  // A step backwards moves it back, over the counter's start too.
  step_test_clock(TestParams(R"({"ms":-1})"), 0, clock);
  EXPECT_EQ(clock.frozen_ms.load(), 2147483656u);
  clock.frozen_ms.store(5);
  // 5 - 2147483648 is -2147483643, which wraps to 2147483653. The most negative step has no
  // positive counterpart in 32 bits, so it is the edge case for going back.
  step_test_clock(TestParams(R"({"ms":-2147483648})"), 0, clock);
  EXPECT_EQ(clock.frozen_ms.load(), 2147483653u);
  EXPECT_TRUE(clock.clock_stopped.load());
  // A step that is no integer is none.
  step_test_clock(TestParams(R"({"ms":2.5})"), 0, clock);
  step_test_clock(TestParams(R"({"ms":"7"})"), 0, clock);
  EXPECT_EQ(clock.frozen_ms.load(), 2147483653u);

  step_test_clock(TestParams(R"({"stop":false})"), 7000, clock);
  EXPECT_FALSE(clock.clock_stopped.load());
  // Started again, a stop begins at the real time.
  step_test_clock(TestParams(R"({"ms":5})"), 7000, clock);
  // The old frozen value is forgotten: 7000 + 5.
  EXPECT_EQ(clock.frozen_ms.load(), 7005u);
}

TEST(TestApiCoordinatesTest, ImagePixelsBecomeWindowPointsWithinRange) {
  EXPECT_EQ(image_to_window(129, 3, 32), 129 + 96 + 1);
  // Ten times either limit does not fit in 32 bits; the result stops at the limit and must not
  // wrap to the other sign.
  EXPECT_EQ(image_to_window(0, 10, INT32_MAX), INT32_MAX);
  EXPECT_EQ(image_to_window(0, 10, INT32_MIN), INT32_MIN);
}

TEST(PutIntArrayTest, SetsOrReplacesTheKey) {
  vormelind::Json document = vormelind::Json::object();
  put_int_array(document, "window", {1, -2, 3, 4});
  put_int_array(document, "window", {5, 6});
  EXPECT_EQ(vormelind::json_write(document), R"({"window":[5,6]})");
}

// --- The desktop router

struct RouterTest : ::testing::Test {
  DesktopRoutes routes() {
    DesktopRoutes r;
    r.test = [this](const ApiRequest&) { return named("test"); };
    r.desktop = [this](const ApiRequest&) { return named("desktop"); };
    // Reads core_answer when the request is handled, so a test can change its status or body
    // between two calls.
    r.core = [this](const ApiRequest&) { return core_answer; };
    return r;
  }
  static ApiResponse named(const char* who) {
    ApiResponse answer;
    answer.body = who;
    return answer;
  }
  ApiResponse route(const std::string& path) {
    return route_desktop_api(routes(), ApiRequest{"GET", path, "", "", "", ""});
  }
  ApiResponse core_answer = named(R"({"a":1})");
};

TEST_F(RouterTest, SendsEachPathToItsHandler) {
  EXPECT_EQ(route("/test/state").body, "test");
  EXPECT_EQ(route("/test/").body, "test");
  // The prefix needs its closing slash, while "/api/desktop" matches only exactly; near misses go
  // to the core.
  EXPECT_EQ(route("/test").body, R"({"a":1})");
  EXPECT_EQ(route("/api/desktop").body, "desktop");
  EXPECT_EQ(route("/api/desktop/").body, R"({"a":1})");
  EXPECT_EQ(route("/api/settings").body, R"({"a":1})");
}

TEST_F(RouterTest, InfoGainsTheDesktopVersionOnlyWhenItSucceeded) {
  // The raw string ends at its first parenthesis followed by a quote, so its text closes with an
  // open parenthesis and the build id lands between the two.
  EXPECT_EQ(route("/api/info").body,
            std::string(R"({"a":1,"desktop":"0.2.1 ()") + vormelind::kBuildId + ")\"}");
  core_answer.status = 405;
  EXPECT_EQ(route("/api/info").body, R"({"a":1})");
  core_answer.status = 200;
  core_answer.body = "";
  EXPECT_EQ(route("/api/info").body, "");
  core_answer.body = "[1]";
  EXPECT_EQ(route("/api/info").body, "[1]");
}

TEST_F(RouterTest, TimeZonesGainTheComputersZone) {
  const char* saved = getenv("TZ");
  // Copied because setenv may invalidate what getenv returned; afterwards the pointer serves only
  // to tell an unset variable from an empty one.
  const std::string before = saved != nullptr ? saved : "";
  struct Case {
    const char* tz;
    const char* core_body;
    const char* body;
  };
  // A zone name that cannot be found becomes UTC, a POSIX rule is passed on as written, and a body
  // that is no object is left alone.
  const Case cases[] = {
      {"Asia/Tokyo", R"({"id":"UTC"})", R"({"id":"UTC","system_zone":"Asia/Tokyo"})"},
      {"Nowhere/Foo", R"({"id":"UTC"})", R"({"id":"UTC","system_zone":"UTC"})"},
      {"<+0530>-5:30", "{}", R"({"system_zone":"<+0530>-5:30"})"},
      {"Asia/Tokyo", "[1]", "[1]"},
  };
  for (const Case& c : cases) {
    setenv("TZ", c.tz, 1);
    core_answer.body = c.core_body;
    EXPECT_EQ(route("/api/timezones").body, c.body) << c.tz;
  }
  // TZ still holds the valid zone of the last row and the body is an object, so only the status
  // can keep the zone out.
  core_answer.status = 401;
  core_answer.body = R"({"error":"unauthorized"})";
  EXPECT_EQ(route("/api/timezones").body, R"({"error":"unauthorized"})");
  if (saved != nullptr) {
    setenv("TZ", before.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
}

}  // namespace
}  // namespace tavik
