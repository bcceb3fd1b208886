/*
 * Sends whole requests through the two transports, ha and music, and checks the status, body and
 * error word that come back, and what the other side received. Plain http is answered by a local
 * server; https goes to a faked curl whose config, arguments and files are inspected after the
 * run. A 200 can take two special routes, into a sink piece by piece or through a callback that
 * may rewrite the result, while error answers keep to the plain body. Every request goes through
 * one helper that waits for the result, so requests to a transport do not overlap.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fake_curl.h"
#include "platform/transports.h"
#include "test_http_server.h"

namespace sim {
namespace {

using testing::FakeCurl;
using testing::TestHttpServer;
using vormelind::HaBodySink;
using vormelind::HaHttpRequest;
using vormelind::HaHttpResult;

// Accepts everything and keeps the pieces apart, so that their sizes can be checked as well as
// their joined content.
struct CollectSink : HaBodySink {
  std::vector<std::string> pieces;
  bool write(const char* bytes, size_t length) override {
    pieces.emplace_back(bytes, length);
    return true;
  }
};

// The callback is handed nothing but the result, so its count has to live outside the tests. It is
// atomic because the call may come from another thread than the one that reads it.
std::atomic<int> g_image_calls{0};
void image_ok(HaHttpResult& result) {
  g_image_calls += 1;
  // Both fields are overwritten with words no server sends, which lets a test see that the caller
  // gets the result as the callback left it.
  result.body = "decoded";
  result.error = "image_checked";
}

// Waits for the result before returning, so a sink the request points to only has to live as long
// as this call, and the transport is done with one request before a test starts the next.
HaHttpResult run(vormelind::HaTransport& transport, const HaHttpRequest& request) {
  HaHttpResult result;
  EXPECT_TRUE(transport.start(request));
  EXPECT_TRUE(testing::wait_result(transport, result));
  return result;
}

HaHttpRequest get(const std::string& url, uint64_t max_bytes = 100000) {
  HaHttpRequest request;
  request.method = "GET";
  request.url = url;
  request.max_bytes = max_bytes;
  return request;
}

// Repeats the alphabet. As 26 does not divide 2048, losing a piece of that size would shift the
// letters by 20 and break the comparison.
std::string pattern_body(size_t length) {
  std::string body;
  for (size_t i = 0; i < length; ++i) body += static_cast<char>('a' + i % 26);
  return body;
}

class HaBuiltIn : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.server().Get(R"(/bytes/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(pattern_body(std::stoul(request.matches[1])), "application/json");
    });
    // The body is "answer " and the number, ten bytes for a three-digit status. The limit tests
    // count on that length.
    server_.server().Get(R"(/api/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      response.status = std::stoi(request.matches[1]);
      response.set_content("answer " + std::string(request.matches[1]), "application/json");
    });
    server_.server().Get("/", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("root", "text/plain");
    });
    // If this redirect were followed, the test would see a 200 and three bytes instead of the 302.
    server_.server().Get("/moved", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/bytes/3");
    });
    server_.server().Post("/api/services/light/turn_on", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("[]", "application/json");
    });
    ASSERT_TRUE(server_.start());
  }

  TestHttpServer server_;
};

TEST_F(HaBuiltIn, BodyLimitHoldsForEveryStatus) {
  struct Case {
    std::string path;
    uint64_t max_bytes;
    int status;
    std::string error;
  };
  // Each limit is tried at the exact size and one byte below it. "answer 404" has ten bytes, so it
  // passes a limit of 10 and fails one of 9, which shows that error answers are limited too and
  // then lose their status.
  const std::vector<Case> cases = {
      {"/bytes/5000", 5000, 200, ""},
      {"/bytes/5001", 5000, 0, "too_large"},
      {"/api/status/404", 10, 404, ""},
      {"/api/status/404", 9, 0, "too_large"},
  };
  for (const Case& c : cases) {
    HaHttpResult result = run(ha_transport(), get(server_.url(c.path), c.max_bytes));
    EXPECT_EQ(result.status, c.status) << c.path << " " << c.max_bytes;
    EXPECT_EQ(result.error, c.error) << c.path << " " << c.max_bytes;
    // The passing cases fill their limit exactly, so the expected size is the limit itself, 5000
    // or 10; a failed request leaves no part of the body behind.
    EXPECT_EQ(result.body.size(), c.status == 0 ? 0u : std::min<uint64_t>(c.max_bytes, 5000)) << c.path;
  }
}

TEST_F(HaBuiltIn, SinkTakesA200InSmallPiecesButNotAnErrorAnswer) {
  CollectSink sink;
  HaHttpRequest request = get(server_.url("/bytes/5000"));
  request.sink = &sink;
  HaHttpResult result = run(ha_transport(), request);
  EXPECT_EQ(result.status, 200);
  // A body that went to the sink is not kept a second time in the result.
  EXPECT_EQ(result.body, "");
  std::string joined;
  for (const std::string& piece : sink.pieces) {
    // With at most 2048 bytes to a piece, 5000 bytes need three pieces or more.
    EXPECT_LE(piece.size(), 2048u);
    joined += piece;
  }
  EXPECT_EQ(joined, pattern_body(5000));

  // The text of a refusal lands in the result's body, so a sink that parses data never sees an
  // error page.
  CollectSink untouched;
  request = get(server_.url("/api/status/401"));
  request.sink = &untouched;
  result = run(ha_transport(), request);
  EXPECT_EQ(result.status, 401);
  EXPECT_EQ(result.body, "answer 401");
  EXPECT_TRUE(untouched.pieces.empty());
}

TEST_F(HaBuiltIn, ImageCallbackRunsOnlyOnA200) {
  struct Case {
    std::string path;
    uint64_t max_bytes;
    int calls;
  };
  // The last case is a 200 whose ten bytes exceed the limit of 9. It has already failed by then,
  // so the callback must not run.
  const std::vector<Case> cases = {
      {"/bytes/10", 100, 1}, {"/api/status/304", 100, 0}, {"/api/status/404", 100, 0}, {"/bytes/10", 9, 0}};
  for (const Case& c : cases) {
    g_image_calls = 0;
    HaHttpRequest request = get(server_.url(c.path), c.max_bytes);
    request.on_ok = image_ok;
    HaHttpResult result = run(music_transport(), request);
    EXPECT_EQ(g_image_calls.load(), c.calls) << c.path;
    if (c.calls == 1) {
      EXPECT_EQ(result.body, "decoded");
      EXPECT_EQ(result.error, "image_checked");
    }
  }
  // Setting the callback also changes what the request asks for: images instead of JSON.
  EXPECT_EQ(server_.seen().accept, "image/jpeg, image/png");
}

TEST_F(HaBuiltIn, HeadersPostAndNoRedirects) {
  HaHttpRequest request = get(server_.url("/api/status/200"));
  request.token = "secret-token";
  run(ha_transport(), request);
  EXPECT_EQ(server_.seen().authorization, "Bearer secret-token");
  EXPECT_EQ(server_.seen().accept, "application/json");

  // A second request without a token shows that the header of the one before it does not linger in
  // the transport.
  run(ha_transport(), get(server_.url("/api/status/200")));
  EXPECT_EQ(server_.seen().authorization, "");

  request = get(server_.url("/api/services/light/turn_on"));
  request.method = "POST";
  request.body = "{\"entity_id\":\"light.desk\"}";
  HaHttpResult result = run(ha_transport(), request);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(server_.seen().method, "POST");
  EXPECT_EQ(server_.seen().content_type, "application/json");
  EXPECT_EQ(server_.seen().body, request.body);

  // The redirect is handed back as it is, and the server's last path shows that no second request
  // followed.
  result = run(ha_transport(), get(server_.url("/moved")));
  EXPECT_EQ(result.status, 302);
  EXPECT_EQ(server_.seen().path, "/moved");

  // An address with no path after the port has to ask for "/".
  result = run(ha_transport(), get("http://127.0.0.1:" + std::to_string(server_.port())));
  EXPECT_EQ(result.body, "root");
}

TEST_F(HaBuiltIn, FailuresBecomeErrorWords) {
  struct Case {
    std::string url;
    std::string error;
  };
  // Only the refused connection gives connect. The others, from port 99999, which is above the
  // maximum of 65535, to an empty address, share the word network and have no status.
  const std::vector<Case> cases = {
      {"http://127.0.0.1:" + std::to_string(testing::closed_port()) + "/api/", "connect"},
      {"HTTPS://127.0.0.1:" + std::to_string(server_.port()) + "/api/", "network"},
      {"ftp://127.0.0.1/api/", "network"},
      {"http://127.0.0.1:99999/api/", "network"},
      {"", "network"},
  };
  for (const Case& c : cases) {
    HaHttpResult result = run(ha_transport(), get(c.url));
    EXPECT_EQ(result.status, 0) << c.url;
    EXPECT_EQ(result.error, c.error) << c.url;
  }
}

// A peer that reads the request and resets the connection at once.
TEST(HaBuiltInReset, AResetIsNotATimeout) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  // Binding to port 0 lets the system choose a free port, so the number has to be read back before
  // the address can be built.
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  std::thread peer([listener] {
    int connection = accept(listener, nullptr, nullptr);
    // Reading first means the client has sent its request and is waiting for the answer when the
    // reset arrives.
    char head[1024];
    (void)!read(connection, head, sizeof head);
    // Lingering with a time of zero makes close send a reset instead of the usual orderly end.
    linger reset{1, 0};
    setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(connection);
  });
  HaHttpResult result =
      run(ha_transport(), get("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/api/"));
  // The thread still uses the listener for its accept, so it has to finish before the socket is
  // closed.
  peer.join();
  close(listener);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.error, "network");
}

TEST_F(HaBuiltIn, LogLineShowsTheShortPath) {
  ::testing::internal::CaptureStderr();
  // The query must not reach the log: the path is cut before the question mark. The music
  // request's path is replaced by a bare "?".
  run(ha_transport(), get(server_.url("/api/status/200?filter=secret")));
  run(music_transport(), get(server_.url("/bytes/1")));
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("sim: ha GET /api/status/200 -> 200\n"), std::string::npos) << log;
  EXPECT_NE(log.find("sim: music GET ? -> 200\n"), std::string::npos) << log;
}

class HaCurl : public ::testing::Test {
 protected:
  FakeCurl curl_;
};

TEST_F(HaCurl, HttpsGoesThroughCurlWithTheTokenOnlyOnStandardInput) {
  curl_.answer("200", 0, "", "{\"state\":\"on\"}");
  HaHttpRequest request = get("https://ha.example.test/api/states/light.desk");
  request.token = "tok\"en-123";
  HaHttpResult result = run(ha_transport(), request);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.body, "{\"state\":\"on\"}");

  // The list starts with the program itself, which the recorded arguments leave out, hence the
  // comparison from the second entry on.
  const std::vector<std::string> argv_expected = {curl_path(), "-q", "-K", "-"};
  EXPECT_EQ(curl_.args(), std::vector<std::string>(argv_expected.begin() + 1, argv_expected.end()));
  const std::string config = curl_.stdin_text();
  const std::string dump_path = curl_.data_file("_ha_headers.txt");
  // The whole config is compared, so the order of its lines counts too. The quote inside the token
  // comes out escaped, as it would otherwise end the header value early. There is no location
  // line, so curl does not follow redirects for such a request.
  EXPECT_EQ(config,
            "url = \"https://ha.example.test/api/states/light.desk\"\n"
            "header = \"Authorization: Bearer tok\\\"en-123\"\n"
            "header = \"Accept: application/json\"\n"
            "dump-header = \"" + dump_path + "\"\n"
            "silent\nshow-error\nmax-time = 15\n"
            "proto = \"=http,https\"\nproto-redir = \"=http,https\"\n");
  EXPECT_EQ(curl_.listing(), std::vector<std::string>{"_ha_headers.txt"});
  EXPECT_TRUE(curl_.data_files().empty());
}

TEST_F(HaCurl, PostWritesAPrivateBodyFileAndLeavesNothing) {
  curl_.answer("201", 0, "", "[]");
  HaHttpRequest request = get("https://ha.example.test/api/services/light/turn_on");
  request.method = "POST";
  request.body = "{\"entity_id\":\"light.desk\"}";
  request.on_ok = nullptr;
  HaHttpResult result = run(music_transport(), request);
  EXPECT_EQ(result.status, 201);
  const std::string config = curl_.stdin_text();
  // The config only names the body file; the @ tells curl to send that file's content.
  EXPECT_NE(config.find("request = \"POST\"\nheader = \"Content-Type: application/json\"\n"
                        "data-binary = \"@" + curl_.data_file("_music_body_in.json") + "\"\n"),
            std::string::npos)
      << config;
  // File names carry the transport's name, so the ha and music transports do not write over each
  // other's files. Both files were there during the run and are gone after it.
  EXPECT_EQ(curl_.listing(), (std::vector<std::string>{"_music_body_in.json", "_music_headers.txt"}));
  EXPECT_TRUE(curl_.data_files().empty());
}

// curl would send whatever stands at the body path: when the body cannot be
// written there, the request fails before curl runs.
TEST_F(HaCurl, UnwritableBodyFileFailsThePost) {
  curl_.answer("200", 0, "", "[]");
  // A directory stands where the body file should go. It cannot be opened for writing, and having
  // something in it keeps a plain remove from clearing it away.
  std::filesystem::create_directories(curl_.data_file("_ha_body_in.json") + "/planted");
  HaHttpRequest request = get("https://ha.example.test/api/services/light/turn_on");
  request.method = "POST";
  request.body = "{}";
  HaHttpResult result = run(ha_transport(), request);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.error, "network");
  EXPECT_FALSE(curl_.ran());
}

TEST_F(HaCurl, ImageDownloadsFollowRedirects) {
  curl_.answer("200", 0, "", "png");
  HaHttpRequest request = get("https://cdn.example.test/cover.png");
  request.on_ok = image_ok;
  run(music_transport(), request);
  // The callback marks the request as an image download, which changes the Accept header and lets
  // curl follow up to three redirects.
  EXPECT_NE(curl_.stdin_text().find("header = \"Accept: image/jpeg, image/png\"\n"), std::string::npos);
  EXPECT_NE(curl_.stdin_text().find("location\nmax-redirs = 3\n"), std::string::npos);
}

TEST_F(HaCurl, CurlOutcomes) {
  struct Case {
    std::string status;
    std::string body;
    uint64_t max_bytes;
    int result_status;
    std::string error;
    size_t body_size;
  };
  // With a limit of 7, "missing" just fits and keeps its 404, while eight bytes are too many. The
  // status 000 is what curl reports when no answer came, so it turns into network.
  const std::vector<Case> cases = {
      {"404", "missing", 7, 404, "", 7},
      {"200", "12345678", 7, 0, "too_large", 0},
      {"000", "", 7, 0, "network", 0},
  };
  for (const Case& c : cases) {
    curl_.answer(c.status, 0, "", c.body);
    HaHttpResult result = run(ha_transport(), get("https://ha.example.test/api/", c.max_bytes));
    EXPECT_EQ(result.status, c.result_status) << c.status;
    EXPECT_EQ(result.error, c.error) << c.status;
    EXPECT_EQ(result.body.size(), c.body_size) << c.status;
    EXPECT_TRUE(curl_.data_files().empty());
  }
  // A failed run counts as failed, whatever status line it left behind.
  const std::pair<int, const char*> failures[] = {{7, "connect"}, {28, "timeout"}, {56, "network"}};
  for (const auto& [exit_code, error] : failures) {
    // The part of the body that had arrived is dropped along with the status, so a broken transfer
    // cannot pass for a short answer.
    curl_.answer("200", exit_code, "", "part");
    HaHttpResult result = run(ha_transport(), get("https://ha.example.test/api/"));
    EXPECT_EQ(result.status, 0) << exit_code;
    EXPECT_EQ(result.error, error) << exit_code;
    EXPECT_TRUE(result.body.empty()) << exit_code;
  }
  // A curl that cannot be started has its own error word, and the files prepared for it are still
  // removed.
  set_curl_path("/nonexistent/curl");
  HaHttpResult result = run(ha_transport(), get("https://ha.example.test/api/"));
  EXPECT_EQ(result.error, "curl_missing");
  EXPECT_TRUE(curl_.data_files().empty());
}

}  // namespace
}  // namespace sim
