/*
 * Runs whole calendar downloads and checks the status, the error word, the byte count and the
 * exact bytes that reach the sink. Plain http with a token is tried against real local servers;
 * https, and plain http without a token, go through a faked curl whose arguments, standard input
 * and files are read back afterwards. Both ways pass through one helper that starts the request
 * and waits for its result, so a test has to set up its routes or its curl answer first. The two
 * ways share their error words, but they cut the body into pieces differently.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_curl.h"
#include "platform/transports.h"
#include "test_http_server.h"

namespace sim {
namespace {

using testing::FakeCurl;
using testing::TestHttpServer;
using vormelind::CalHttpRequest;
using vormelind::CalHttpResult;
using vormelind::CalSink;

// Keeps the pieces apart, so a test can count the writes as well as compare the joined bytes. A
// refused piece is recorded too: with accept_pieces at 0 the first write stores one piece, finds 1
// <= 0 false and returns false.
struct RecordSink : CalSink {
  std::vector<std::string> pieces;
  size_t accept_pieces = SIZE_MAX;
  bool write(const char* bytes, size_t length) override {
    pieces.emplace_back(bytes, length);
    return pieces.size() <= accept_pieces;
  }
  std::string all() const {
    std::string joined;
    for (const std::string& piece : pieces) joined += piece;
    return joined;
  }
};

// Returns only after the wait for the result, so a sink on the caller's stack outlives the
// transfer. The checks are EXPECT because ASSERT cannot be used in a function that returns a
// value.
CalHttpResult download(const CalHttpRequest& request, CalSink& sink) {
  CalHttpResult result;
  EXPECT_TRUE(calendar_transport().start(request, &sink));
  EXPECT_TRUE(testing::wait_result(calendar_transport(), result));
  return result;
}

// The default limit lies far above the bodies requested without one, so only tests that pass their
// own limit can run into it.
CalHttpRequest request_for(const std::string& url, const std::string& token, uint64_t max_bytes = 1000000) {
  CalHttpRequest request;
  request.url = url;
  request.token = token;
  request.max_bytes = max_bytes;
  return request;
}

// Repeats the letters A to W. As 23 does not divide 8192, a lost or doubled block of that size
// would shift the pattern by four letters and show up in a comparison.
std::string big_body(size_t length) {
  std::string body;
  for (size_t i = 0; i < length; ++i) body += static_cast<char>('A' + i % 23);
  return body;
}

// The two servers share a host but listen on different ports, which makes them different origins.
// The second one exists to show whether a redirected request ever reaches it.
class CalBuiltIn : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& routes = server_.server();
    routes.Get(R"(/bytes/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(big_body(std::stoul(request.matches[1])), "application/json");
    });
    routes.Get("/denied", [](const httplib::Request&, httplib::Response& response) {
      response.status = 401;
      response.set_content("401: Unauthorized", "text/plain");
    });
    routes.Get("/moved-here", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/bytes/20");
    });
    routes.Get("/moved-absolute", [this](const httplib::Request&, httplib::Response& response) {
      response.set_redirect(server_.url("/bytes/30"), 301);
    });
    routes.Get("/moved-away", [this](const httplib::Request&, httplib::Response& response) {
      response.set_redirect(other_.url("/capture"));
    });
    // Host and port stay the same and only the scheme changes, so this redirect leaves the origin
    // by its scheme alone.
    routes.Get("/moved-https", [this](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("https://127.0.0.1:" + std::to_string(server_.port()) + "/bytes/5");
    });
    routes.Get("/loop", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/loop"); });
    other_.server().Get("/capture", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("captured", "text/plain");
    });
    ASSERT_TRUE(server_.start());
    ASSERT_TRUE(other_.start());
  }

  TestHttpServer server_;
  TestHttpServer other_;
};

TEST_F(CalBuiltIn, BodyUpToTheLimitReachesTheSink) {
  struct Case {
    size_t length;
    uint64_t max_bytes;
    int status;
    std::string error;
  };
  // The pair sits on either side of the limit: 100000 bytes pass a limit of 100000, while 100001
  // give too_large and status 0.
  for (const Case& c : std::vector<Case>{{100000, 100000, 200, ""}, {100001, 100000, 0, "too_large"}}) {
    RecordSink sink;
    CalHttpResult result =
        download(request_for(server_.url("/bytes/" + std::to_string(c.length)), "tok", c.max_bytes), sink);
    EXPECT_EQ(result.status, c.status) << c.length;
    EXPECT_EQ(result.error, c.error) << c.length;
    EXPECT_LE(sink.all().size(), c.max_bytes);
    EXPECT_EQ(result.bytes, sink.all().size());
    // An oversized body may already have been passed on in part before the limit was hit, so what
    // arrived is compared with a prefix of the same length.
    EXPECT_EQ(sink.all(), big_body(c.length).substr(0, sink.all().size()));
  }
  EXPECT_EQ(server_.seen().authorization, "Bearer tok");
  EXPECT_EQ(server_.seen().accept, "application/json");
}

TEST_F(CalBuiltIn, RefusedFirstPieceAbortsWithTheRealStatus) {
  RecordSink sink;
  sink.accept_pieces = 0;
  CalHttpResult result = download(request_for(server_.url("/bytes/50000"), "tok"), sink);
  EXPECT_EQ(result.error, "aborted");
  // A refusal by the sink keeps the server's status, whereas too_large sets it to 0. A caller can
  // therefore still tell what the server answered.
  EXPECT_EQ(result.status, 200);
  // One recorded piece shows that nothing was written after the refusal, and the byte count
  // includes that refused piece.
  ASSERT_EQ(sink.pieces.size(), 1u);
  EXPECT_EQ(result.bytes, sink.pieces[0].size());

  // The text of an error answer goes to the sink like any other body, so a sink must not take its
  // input for calendar data before the status is known.
  RecordSink denied;
  result = download(request_for(server_.url("/denied"), "tok"), denied);
  EXPECT_EQ(result.status, 401);
  EXPECT_EQ(denied.all(), "401: Unauthorized");
}

TEST_F(CalBuiltIn, RedirectsAreFollowedOnlyOnTheSameOrigin) {
  RecordSink here;
  CalHttpResult result = download(request_for(server_.url("/moved-here"), "tok"), here);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(here.all(), big_body(20));
  EXPECT_EQ(server_.seen().authorization, "Bearer tok");

  RecordSink absolute;
  result = download(request_for(server_.url("/moved-absolute"), "tok"), absolute);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(absolute.all(), big_body(30));

  // A redirect to another origin is not an error: the 302 itself becomes the result, with an empty
  // error word.
  for (const char* path : {"/moved-away", "/moved-https"}) {
    RecordSink away;
    result = download(request_for(server_.url(path), "tok"), away);
    EXPECT_EQ(result.status, 302) << path;
    EXPECT_EQ(result.error, "") << path;
    EXPECT_EQ(result.bytes, away.all().size());
  }
  // No request at the second server means the token did not travel there either. The first
  // server's last path is still the redirecting one, so /bytes/5 was not fetched.
  EXPECT_EQ(other_.seen().requests, 0);
  EXPECT_EQ(server_.seen().path, "/moved-https");

  // This redirect stays on its origin and is followed, until the transport gives up and reports
  // network without a status.
  RecordSink looping;
  result = download(request_for(server_.url("/loop"), "tok"), looping);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.error, "network");
}

TEST_F(CalBuiltIn, NoConnectionGivesConnect) {
  RecordSink sink;
  CalHttpResult result =
      download(request_for("http://127.0.0.1:" + std::to_string(testing::closed_port()) + "/x", "tok"), sink);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.error, "connect");
}

class CalCurl : public ::testing::Test {
 protected:
  FakeCurl curl_;
};

TEST_F(CalCurl, TokenOverHttpsTravelsOnlyOnStandardInput) {
  // The status text is left empty because the status is read from the dumped header block.
  curl_.answer("", 0, "HTTP/2 200\r\ncontent-type: application/json\r\n\r\n", "[]");
  RecordSink sink;
  CalHttpResult result = download(request_for("https://ha.example.test/api/calendars/calendar.home", "s3cret"), sink);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(sink.all(), "[]");
  EXPECT_EQ(result.bytes, 2u);

  // With -K - curl reads its options from standard input, which keeps the token out of the process
  // list. The -q has to come first to make curl skip the user's own config file.
  EXPECT_EQ(curl_.args(), (std::vector<std::string>{"-q", "-K", "-"}));
  EXPECT_EQ(curl_.stdin_text(),
            "url = \"https://ha.example.test/api/calendars/calendar.home\"\n"
            "header = \"Authorization: Bearer s3cret\"\n"
            "user-agent = \"Quillop/0.3.0 (desk vormelind; calendar)\"\n"
            "dump-header = \"" + curl_.data_file("_cal_headers.txt") + "\"\n"
            "location\nmax-redirs = 3\nsilent\nmax-time = 60\nconnect-timeout = 10\n"
            "proto = \"=http,https\"\nproto-redir = \"=http,https\"\n");
  // The header dump was there while curl ran and is gone once the result is in.
  EXPECT_EQ(curl_.listing(), std::vector<std::string>{"_cal_headers.txt"});
  EXPECT_TRUE(curl_.data_files().empty());
}

TEST_F(CalCurl, PlainICalendarAddressGoesThroughCurlAndTheLastStatusCounts) {
  // curl dumps one header block per hop, so the 301 comes first and the 200 of the final answer
  // has to win.
  curl_.answer("", 0, "HTTP/1.1 301 Moved\r\nLocation: /b\r\n\r\nHTTP/1.1 200 OK\r\n\r\n", "BEGIN:VCALENDAR\r\n");
  RecordSink sink;
  CalHttpResult result = download(request_for("http://cal.example.test/a.ics?x=\"1\"\n", ""), sink);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(sink.all(), "BEGIN:VCALENDAR\r\n");
  const std::string config = curl_.stdin_text();
  EXPECT_EQ(config.find("Authorization"), std::string::npos);
  EXPECT_NE(config.find("user-agent = \"Quillop/0.3.0 (desk vormelind; calendar)\"\n"), std::string::npos);
  // The quotes in the address arrive escaped and its trailing newline is dropped; left raw, either
  // would end the quoted value early and spoil the config.
  EXPECT_EQ(config.substr(0, config.find('\n') + 1), "url = \"http://cal.example.test/a.ics?x=\\\"1\\\"\"\n");
}

// The body comes in blocks of 8192 bytes. The first fits the limit of 10000 and is passed on; the
// second would bring the total to 16384, so it is withheld and the count stays at 8192.
TEST_F(CalCurl, LimitIsCheckedPerBlock) {
  curl_.answer("", 0, "HTTP/1.1 200 OK\r\n\r\n", big_body(20000));
  RecordSink sink;
  CalHttpResult result = download(request_for("https://cal.example.test/a.ics", "", 10000), sink);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.error, "too_large");
  EXPECT_EQ(result.bytes, 8192u);
  EXPECT_EQ(sink.all(), big_body(8192));

  RecordSink exact;
  result = download(request_for("https://cal.example.test/a.ics", "", 20000), exact);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(exact.all(), big_body(20000));
}

TEST_F(CalCurl, RefusingSinkAbortsWithTheStatus) {
  curl_.answer("", 0, "HTTP/1.1 404 Not Found\r\n\r\n", big_body(20000));
  RecordSink sink;
  sink.accept_pieces = 0;
  CalHttpResult result = download(request_for("https://cal.example.test/a.ics", ""), sink);
  EXPECT_EQ(result.status, 404);
  EXPECT_EQ(result.error, "aborted");
  // The refused block counts as received, although the sink turned it down.
  EXPECT_EQ(result.bytes, 8192u);
  EXPECT_TRUE(curl_.data_files().empty());
}

TEST_F(CalCurl, NoStatusLineGivesConnectOrNetwork) {
  struct Case {
    int exit_code;
    std::string error;
  };
  // Without any status line the exit code decides: 6, a host name that did not resolve, gives
  // connect, while a clean exit with nothing to show gives network.
  for (const Case& c : std::vector<Case>{{6, "connect"}, {0, "network"}}) {
    curl_.answer("", c.exit_code, "", "", false);
    RecordSink sink;
    CalHttpResult result = download(request_for("https://cal.example.test/a.ics", ""), sink);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error, c.error);
  }
  set_curl_path("/nonexistent/curl");
  RecordSink sink;
  CalHttpResult result = download(request_for("https://cal.example.test/a.ics", ""), sink);
  EXPECT_EQ(result.error, "curl_missing");
  EXPECT_TRUE(curl_.data_files().empty());
}

// curl's exit code stands even when a status line reached the dump: the
// headers may never have ended, or the 200 was a proxy's answer to CONNECT.
TEST_F(CalCurl, ExitCodeOutweighsAStatusLine) {
  struct Case {
    const char* headers;
    int exit_code;
    const char* error;
  };
  const Case cases[] = {
      {"", 7, "connect"},
      {"", 28, "timeout"},
      {"", 35, "network"},
      {"", 56, "network"},
      {"HTTP/1.1 200 OK\r\nx-endless: 1\r\nx-endless: 2\r\n", 100, "network"},
      {"HTTP/1.1 200 Connection established\r\n\r\n", 56, "network"},
      {"HTTP/1.1 200 Connection established\r\n\r\n", 28, "timeout"},
  };
  // Only 7 and 28 have words of their own here; the other codes fall under network. The last case
  // exits with 28 after a 200 line and must still give timeout with status 0.
  for (const Case& c : cases) {
    curl_.answer("", c.exit_code, c.headers, "", false);
    RecordSink sink;
    CalHttpResult result = download(request_for("https://cal.example.test/a.ics", ""), sink);
    EXPECT_EQ(result.status, 0) << c.exit_code << " " << c.headers;
    EXPECT_EQ(result.error, c.error) << c.exit_code << " " << c.headers;
  }
}

// Without a sink the body would have nowhere to go, so start returns false and there is no result
// to wait for.
TEST(CalTransport, StartWithoutASinkIsRefused) {
  EXPECT_FALSE(calendar_transport().start(request_for("https://x/", ""), nullptr));
}

}  // namespace
}  // namespace sim
