/*
 * Drives weather_fetcher() against a fake curl script and checks what becomes of its status,
 * headers, body and exit code. A typical test builds a FakeCurl, sets the answer and calls
 * fetch(), which starts the request and polls until the worker delivers a result. The tests share
 * the fetcher, so a result has to be collected before the next start. A failure shows as status 0
 * with a short word in error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_curl.h"
#include "platform/transports.h"

namespace sim {
namespace {

using testing::FakeCurl;
using vormelind::HttpRequest;
using vormelind::HttpResult;

HttpRequest forecast_request(const std::string& if_modified_since = "") {
  HttpRequest request;
  request.url = "https://api.example.test/weatherapi/locationforecast/2.0/compact?lat=52.5&lon=13.4";
  request.user_agent = "Quillop/0.3.0 github.com/x";
  request.if_modified_since = if_modified_since;
  return request;
}

// The checks are EXPECT because gtest's ASSERT macros return without a value, which does not fit a
// function that returns one. After a failed check the result still comes back, perhaps with its
// defaults.
HttpResult fetch(const HttpRequest& request) {
  HttpResult result;
  EXPECT_TRUE(weather_fetcher().start(request));
  EXPECT_TRUE(testing::wait_result(weather_fetcher(), result));
  return result;
}

// Names in mixed case and extra blanks around the Expires value show that names match whatever
// their case and that values are trimmed on both sides.
const char* const kHeaders =
    "HTTP/1.1 200 OK\r\n"
    "DATE: Mon, 14 Dec 2026 06:00:00 GMT\r\n"
    "Content-Type: application/json\r\n"
    "Expires:   Mon, 14 Dec 2026 06:30:00 GMT  \r\n"
    "last-modified: Mon, 14 Dec 2026 05:55:00 GMT\r\n"
    "\r\n";

TEST(CurlFetcher, AnswerGivesBodyAndTheThreeHeaders) {
  FakeCurl curl;
  curl.answer("200", 0, kHeaders, "{\"type\":\"Feature\"}");
  HttpResult result = fetch(forecast_request());
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.body, "{\"type\":\"Feature\"}");
  EXPECT_EQ(result.date, "Mon, 14 Dec 2026 06:00:00 GMT");
  EXPECT_EQ(result.expires, "Mon, 14 Dec 2026 06:30:00 GMT");
  EXPECT_EQ(result.last_modified, "Mon, 14 Dec 2026 05:55:00 GMT");
  EXPECT_EQ(result.error, "");
}

TEST(CurlFetcher, NotModifiedKeepsTheHeadersOfTheLastBlock) {
  FakeCurl curl;
  // The Date of the 100 block must not survive once the 304 status line begins a new block. Blanks
  // alone make Expires empty, and a name with a blank before the colon does not match, or else
  // Date would read "ignored".
  const std::string headers =
      "HTTP/1.1 100 Continue\r\nDate: early\r\n\r\n"
      "HTTP/1.1 304 Not Modified\r\nDate: Mon, 14 Dec 2026 07:00:00 GMT\r\n"
      "Expires:    \r\nDate : ignored\r\n\r\n";
  curl.answer("304", 0, headers, "", false);
  HttpResult result = fetch(forecast_request("Mon, 14 Dec 2026 05:55:00 GMT"));
  EXPECT_EQ(result.status, 304);
  EXPECT_EQ(result.body, "");
  EXPECT_EQ(result.date, "Mon, 14 Dec 2026 07:00:00 GMT");
  EXPECT_EQ(result.expires, "");
  EXPECT_EQ(result.error, "");
}

TEST(CurlFetcher, NoStatusGivesTheErrorWordsAndNothingElse) {
  struct Case {
    std::string output;
    int exit_code;
    std::string error;
  };
  // Without an answer curl writes no status line to the header dump.
  const std::vector<Case> cases = {
      {"000", 6, "curl_failed"}, {"000", 0, "no_answer"}, {"", 0, "no_answer"}, {"garbage", 28, "curl_failed"},
      // A status line before a failure (endless headers, a proxy's CONNECT) is no answer.
      {"200", 56, "curl_failed"}, {"200", 28, "curl_failed"}};
  for (const Case& c : cases) {
    // A new FakeCurl for each case brings a new folder, so no file is left from the case before.
    // Exit code 0 without a usable status gives no_answer; the nonzero codes here give
    // curl_failed, even after a 200.
    FakeCurl curl;
    curl.answer(c.output, c.exit_code, "", "partial body");
    HttpResult result = fetch(forecast_request());
    EXPECT_EQ(result.status, 0) << c.output << " " << c.exit_code;
    EXPECT_EQ(result.error, c.error) << c.output << " " << c.exit_code;
    EXPECT_EQ(result.body, "");
    EXPECT_EQ(result.date, "");
  }
}

TEST(CurlFetcher, ArgumentsInOrderWithoutShellQuoting) {
  FakeCurl curl;
  curl.answer("200", 0, "", "{}");
  HttpRequest request = forecast_request();
  // Quotes and backslashes are removed rather than escaped: Quil"lop\/1 "x" becomes Quillop/1 x.
  request.user_agent = "Quil\"lop\\/1 \"x\"";
  fetch(request);
  const std::vector<std::string> expected = {
      "-q", "--proto", "=http,https", "--proto-redir", "=http,https", "-s", "-S", "--compressed",
      "--max-time", "20", "-A", "Quillop/1 x", "-D", curl.data_file("_weather_headers.txt"),
      "--url", request.url};
  EXPECT_EQ(curl.args(), expected);

  // The quote is dropped and the rest stays inside the one -H value, so -o does not become an
  // argument of its own. Twelve arguments, from -q to the agent text, precede -H, hence index 12.
  fetch(forecast_request("Mon, 14 Dec 2026 05:55:00 GMT\"; -o /tmp/x"));
  std::vector<std::string> args = curl.args();
  auto header = std::find(args.begin(), args.end(), "-H");
  ASSERT_NE(header, args.end());
  EXPECT_EQ(header - args.begin(), 12);
  EXPECT_EQ(*(header + 1), "If-Modified-Since: Mon, 14 Dec 2026 05:55:00 GMT; -o /tmp/x");
  EXPECT_EQ(*(header + 2), "-D");
}

TEST(CurlFetcher, WorkFilesArePrivateAndNeverCarryOver) {
  FakeCurl curl;
  curl.answer("200", 0, kHeaders, "first body");
  EXPECT_EQ(fetch(forecast_request()).body, "first body");
  // The dump shows in the listing recorded by the fake but is gone once the result has been
  // delivered, so the fetcher has to delete it before poll() hands the result over.
  EXPECT_EQ(curl.listing(), std::vector<std::string>{"_weather_headers.txt"});
  EXPECT_TRUE(curl.data_files().empty());

  // A 304 has no body and only its own headers.
  curl.answer("304", 0, "HTTP/1.1 304 Not Modified\r\n\r\n", "", false);
  HttpResult result = fetch(forecast_request());
  EXPECT_EQ(result.status, 304);
  EXPECT_EQ(result.body, "");
  EXPECT_EQ(result.date, "");

  // A stale dump is replaced by an empty private file before curl runs.
  const std::string dump = curl.data_file("_weather_headers.txt");
  testing::write_text(dump, kHeaders);
  chmod(dump.c_str(), 0644);
  curl.answer("000", 7, "", "", false);
  result = fetch(forecast_request());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.date, "");
  EXPECT_TRUE(curl.data_files().empty());
}

TEST(CurlFetcher, OversizedBodyIsNotRead) {
  FakeCurl curl;
  // 8 * 1024 * 1024 + 1 is 8388609 bytes, one past 8 MiB. The 200 from curl is then discarded
  // along with the body.
  curl.answer("200", 0, kHeaders, std::string(8u * 1024 * 1024 + 1, 'x'));
  HttpResult result = fetch(forecast_request());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.error, "too_large");
  EXPECT_EQ(result.body, "");
}

TEST(CurlFetcher, MissingCurlGivesCurlMissing) {
  FakeCurl curl;
  set_curl_path(curl.data_dir() + "/no-curl-here");
  HttpResult result = fetch(forecast_request());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.error, "curl_missing");
}

TEST(CurlFetcher, PollAnswersOnceAndOverlappingStartIsRefused) {
  FakeCurl curl;
  curl.answer("200", 0, kHeaders, "one");
  HttpResult result;
  {
    HttpRequest request = forecast_request();
    ASSERT_TRUE(weather_fetcher().start(request));
  }  // the caller's record is gone; the worker has its own copy
  // The refusal must not depend on timing: even if the fake has already finished, its result has
  // not been polled yet.
  EXPECT_FALSE(weather_fetcher().start(forecast_request()));
  ASSERT_TRUE(testing::wait_result(weather_fetcher(), result));
  EXPECT_EQ(result.body, "one");
  HttpResult again;
  EXPECT_FALSE(weather_fetcher().poll(again));
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(curl.args().back(), forecast_request().url);
}

TEST(CurlFetcher, AvailableFollowsTheOfflineOption) {
  EXPECT_TRUE(weather_fetcher().available());
  sim_options().offline = true;
  EXPECT_FALSE(weather_fetcher().available());
  sim_options().offline = false;
}

}  // namespace
}  // namespace sim
