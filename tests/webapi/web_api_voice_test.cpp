#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assistant/voice_client.h"
#include "web_api_fixture.h"

namespace vormelind {
namespace {

// A speech helper that answers every check with the next prepared result.
class HelperTransport : public VoiceTransport {
 public:
  bool available() override { return true; }
  bool start(std::string_view, std::string_view, std::string_view) override { return false; }
  bool feed(const int16_t*, uint32_t) override { return false; }
  void finish() override {}
  void abort() override {}
  bool start_check(std::string_view url) override {
    checked.emplace_back(url);
    return true;
  }
  bool poll(VoiceHttpResult& out) override {
    if (!answer_ready) return false;
    answer_ready = false;
    out = answer;
    return true;
  }

  std::vector<std::string> checked;
  bool answer_ready = false;
  VoiceHttpResult answer;
};

class VoiceApiTest : public testing::WebApiTest {
 protected:
  void SetUp() override {
    WebApiTest::SetUp();
    voice.set_transport(&transport);
    device.voice_client = &voice;
    device.settings_.voice.url = "http://helper:8000";
  }

  void answer(int32_t status, const std::string& body) {
    transport.answer = {status, body, ""};
    transport.answer_ready = true;
    voice.poll(device.clock_ms);
  }

  HelperTransport transport;
  VoiceClient voice;
};

TEST_F(VoiceApiTest, DesktopHasNoVoicePart) {
  device.voice_client = nullptr;
  for (const auto& [method, path] : {std::pair{"GET", "/api/voice"}, {"GET", "/api/voice/test"},
                                     {"POST", "/api/voice/test"}}) {
    ApiResponse response = send(method, path, R"({"url":"x"})");
    EXPECT_EQ(response.status, 501) << method << " " << path;
    EXPECT_EQ(response.body, R"({"error":"not_supported"})") << path;
  }
}

TEST_F(VoiceApiTest, StatusShowsStateAndLastError) {
  device.settings_.modules.voice = true;
  EXPECT_EQ(send("GET", "/api/voice").body,
            R"({"available":true,"enabled":true,"configured":true,)"
            R"("url":"http://helper:8000","state":"idle","last_error":""})");
  voice.start_turn("", "auto", "", -70.0f, device.clock_ms);
  EXPECT_EQ(testing::doc(send("GET", "/api/voice").body)["last_error"], "not_configured");
}

TEST_F(VoiceApiTest, TestChecksTheGivenOrStoredAddress) {
  EXPECT_EQ(send("GET", "/api/voice/test").body, R"({"started":false,"done":false,"ok":false})");

  EXPECT_EQ(send("POST", "/api/voice/test", R"({"url":"http://other:9000/v1/"})").body,
            R"({"started":true,"done":false,"ok":false})");
  answer(200, R"({"ok":true,"version":"1.2","model":"small","device":"cpu"})");
  EXPECT_EQ(send("GET", "/api/voice/test").body,
            R"({"started":true,"done":true,"ok":true,"error":"",)"
            R"("version":"1.2","model":"small","device":"cpu"})");

  // A body without a usable "url" checks the stored address.
  for (const char* body : {"", "junk", "[]", R"({"url":""})", R"({"url":5})"}) {
    send("POST", "/api/voice/test", body);
    answer(404, "");
  }
  ASSERT_EQ(transport.checked.size(), 6u);
  EXPECT_EQ(transport.checked[0], "http://other:9000");
  for (size_t i = 1; i < transport.checked.size(); ++i) {
    EXPECT_EQ(transport.checked[i], "http://helper:8000") << i;
  }
  EXPECT_EQ(send("GET", "/api/voice/test").body,
            R"({"started":true,"done":true,"ok":false,"error":"not_found"})");
}

TEST_F(VoiceApiTest, RefusedAddressLeavesTheLastCheck) {
  send("POST", "/api/voice/test");
  answer(404, "");
  ApiResponse response = send("POST", "/api/voice/test", R"({"url":"not an address"})");
  EXPECT_EQ(response.status, 400);
  EXPECT_EQ(response.body, R"({"error":"invalid","field":"url","reason":"invalid"})");
  EXPECT_EQ(transport.checked.size(), 1u);
  EXPECT_EQ(voice.check().error, "not_found");
}

TEST_F(VoiceApiTest, EmptyStoredAddressEndsAtOnce) {
  device.settings_.voice.url.clear();
  EXPECT_EQ(send("POST", "/api/voice/test").body,
            R"({"started":true,"done":true,"ok":false,"error":"no_url"})");
  EXPECT_TRUE(transport.checked.empty());
}

}  // namespace
}  // namespace vormelind
