/*
 * Sends requests to the web API as assembled for the desktop and checks the answers together with
 * the App's state behind them. Requests pass from WebApi through AppDevice to the App or to
 * DesktopNetwork, whose restart callback is only counted. Two derived fixtures change the
 * surroundings: one starts local HTTP servers to see where a stored token is sent, the other keeps
 * documents in a temporary folder and makes their writes fail. The sound engine is shared by the
 * whole process, so the teardown has to silence it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "../platform/test_http_server.h"
#include "app/app.h"
#include "app/app_device.h"
#include "character/ghost/ghost_character.h"
#include "character/sound/sound_engine.h"
#include "core/json.h"
#include "core/platform_services.h"
#include "desktop/web/desktop_network.h"
#include "desktop/web/desktop_settings.h"
#include "platform/transports.h"
#include "webapi/web_api.h"

namespace tavik {
namespace {

using vormelind::ApiRequest;
using vormelind::ApiResponse;

const vormelind::CharacterDef* const kDesktopCharacters[] = {&vormelind::kGhostCharacter};

// The web API as the desktop program builds it: over the App's facade and
// the desktop's network port.
class DesktopApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vormelind::AppPorts ports;
    // Keeps settings and journal in memory, so the tests leave no documents behind.
    ports.persist = false;
    app_.start(ports);
    network_.on_restart = [this] { ++restarts_; };
  }

  void TearDown() override {
    // The engine is the process's own; leave it quiet for the next test.
    vormelind::SoundEngine& engine = vormelind::sound_engine();
    engine.stop_all();
    int16_t block[512];
    // After stop_all() the engine may still be busy until it has rendered its remaining sound. The
    // limit of 1000 blocks keeps an engine that never falls quiet from hanging the run.
    for (int i = 0; i < 1000 && engine.busy(); ++i) engine.render(block, 512);
  }

  // Sends without an Authorization header; a password given here travels in the request itself.
  // Tests that need a login token build their own ApiRequest.
  ApiResponse send(const std::string& method, const std::string& path,
                   const std::string& body = "", const std::string& password = "") {
    ApiRequest request;
    request.method = method;
    request.path = path;
    request.body = body;
    request.password = password;
    return api_.handle_request(request);
  }

  vormelind::App app_;
  DesktopNetwork network_;
  // Each layer holds a pointer to the one declared above it. Members are destroyed in reverse
  // order, so the API goes before the device, and the device before the App and the network.
  vormelind::AppDevice device_{&app_, &network_};
  vormelind::WebApi api_{&device_, kDesktopCharacters, 1, nullptr, 0};
  int restarts_ = 0;
};

TEST_F(DesktopApiTest, VoiceAndFirmwareAreNotSupported) {
  const std::pair<const char*, const char*> routes[] = {
      {"GET", "/api/voice"}, {"GET", "/api/voice/test"},    {"POST", "/api/voice/test"},
      {"GET", "/api/ota"},   {"POST", "/api/ota"},          {"POST", "/api/ota/rollback"},
  };
  for (const auto& [method, path] : routes) {
    // The confirmation is sent along so that a refusal for lacking it cannot hide the 501.
    ApiResponse response = send(method, path, R"({"confirm":true})");
    EXPECT_EQ(response.status, 501) << method << " " << path;
    EXPECT_EQ(response.body, R"({"error":"not_supported"})") << path;
  }
  // Scanning, unlike the routes above, is answered as a finished search that found no networks,
  // not as an error.
  EXPECT_EQ(send("GET", "/api/wifi/scan").body, R"({"done":true,"networks":[]})");
}

// Goes through three levels of proof: no login gives 401, a login token alone gives 403, and the
// token with the password resets. The volume of 11 and the password hash show after each refusal
// that nothing was touched.
TEST_F(DesktopApiTest, FactoryResetWithoutThePasswordResetsNothing) {
  ASSERT_EQ(send("PUT", "/api/password", R"({"new":"secret1"})").status, 200);
  ASSERT_EQ(send("PUT", "/api/settings", R"({"volume":11})", "secret1").status, 200);

  ApiResponse response = send("POST", "/api/factory-reset", R"({"confirm":true})");
  EXPECT_EQ(response.status, 401);  // no login at all
  EXPECT_EQ(app_.settings().volume, 11);

  // Logged in, but without the password itself.
  ApiResponse login = send("POST", "/api/login", R"({"password":"secret1"})");
  const std::string token = vormelind::Json::parse(login.body)["token"].get<std::string>();
  ApiRequest request;
  request.method = "POST";
  request.path = "/api/factory-reset";
  request.body = R"({"confirm":true})";
  request.authorization = "Bearer " + token;
  response = api_.handle_request(request);
  EXPECT_EQ(response.status, 403);
  EXPECT_EQ(response.body, R"({"error":"password_required"})");
  EXPECT_EQ(app_.settings().volume, 11);
  EXPECT_FALSE(app_.settings().security.password_hash.empty());
  EXPECT_EQ(restarts_, 0);

  // The request is otherwise the one just refused, so the password alone makes the difference.
  request.password = "secret1";
  EXPECT_EQ(api_.handle_request(request).body, R"({"ok":true})");
  EXPECT_EQ(app_.settings().volume, vormelind::Settings{}.volume);
  EXPECT_TRUE(app_.settings().security.password_hash.empty());
  // Counts one restart over the whole test: the refused attempts caused none, the reset exactly
  // one.
  EXPECT_EQ(restarts_, 1);
}

TEST_F(DesktopApiTest, SoundTestIsQueuedInTheSoundEngine) {
  // A sound left over from an earlier test would make the later busy() check pass for the wrong
  // reason.
  ASSERT_FALSE(vormelind::sound_engine().busy());
  EXPECT_EQ(send("POST", "/api/audio/test", R"({"sound":"chirp","volume":40})").body,
            R"({"ok":true})");
  EXPECT_TRUE(vormelind::sound_engine().busy());

  const vormelind::Json status = vormelind::Json::parse(send("GET", "/api/audio").body);
  // Nothing in this test renders the engine, so the queued sound is still pending when the status
  // is read.
  EXPECT_EQ(status["output"]["playing"], true);
  EXPECT_EQ(status["ears"]["last_event"], nullptr);
}

TEST_F(DesktopApiTest, MemoryResetAnswersTheEmptiedJournal) {
  app_.note_journal(vormelind::JournalCounter::Taps);
  // The noted tap lands in totals[0]; it must be above zero first, or the reset would prove
  // nothing.
  ASSERT_GT(app_.journal().totals[0], 0u);
  ApiResponse response = send("POST", "/api/memory/reset", R"({"confirm":true})");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(app_.journal().totals[0], 0u);
  const vormelind::Json memory = vormelind::Json::parse(response.body);
  EXPECT_EQ(memory["today"]["date"], nullptr);
  EXPECT_EQ(memory["total"]["taps"], 0);
  // The reset answers with the same document a later read gives, so a client need not ask again.
  EXPECT_EQ(send("GET", "/api/memory").body, response.body);
}

// Two listeners that only record what reaches them: the token stored for
// the first must not follow the address to the second.
class TokenCaptureTest : public DesktopApiTest {
 protected:
  // Replaces the base SetUp instead of extending it, because the App needs the Home Assistant
  // transport in its ports at start. The restart callback therefore stays unset here.
  void SetUp() override {
    vormelind::AppPorts ports;
    ports.persist = false;
    ports.home_assistant = &sim::ha_transport();
    app_.start(ports);
    for (sim::testing::TestHttpServer* server : {&first_, &second_}) {
      server->server().Get(".*", [](const httplib::Request&, httplib::Response& res) {
        // Each GET is refused, which is enough: the tests look at what the request carried, not at
        // a working connection.
        res.status = 401;
      });
      ASSERT_TRUE(server->start());
    }
  }

  // Runs the connection test with the stored address and token to its end.
  vormelind::Json run_stored_test() {
    // The empty object names neither address nor token, so the stored ones are used.
    send("POST", "/api/ha/test", "{}");
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    vormelind::Json answer;
    do {
      // The test runs alongside the App, so tick() is called between polls to carry it forward.
      // After ten seconds the last answer is returned even if it is not done, and the caller's
      // checks then fail instead of hanging.
      app_.tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      answer = vormelind::Json::parse(send("GET", "/api/ha/test").body);
    } while (answer["done"] != true && std::chrono::steady_clock::now() < give_up);
    return answer;
  }

  sim::testing::TestHttpServer first_;
  sim::testing::TestHttpServer second_;
};

TEST_F(TokenCaptureTest, StoredTokenDoesNotFollowAMovedAddress) {
  ASSERT_EQ(send("PUT", "/api/settings",
                 R"({"home_assistant":{"url":")" + first_.url("") + R"(","token":"kept-secret"}})")
                .status,
            200);
  run_stored_test();
  // Shows that the token really is sent to its own address; without this, its absence at the
  // second server would mean little.
  ASSERT_EQ(first_.seen().authorization, "Bearer kept-secret");

  // Changes the address alone. The stored token is dropped with it, and the answer names the
  // dropped field so that the user can be told.
  ApiResponse moved = send("PUT", "/api/settings",
                           R"({"home_assistant":{"url":")" + second_.url("") + R"("}})");
  ASSERT_EQ(moved.status, 200);
  EXPECT_EQ(vormelind::Json::parse(moved.body)["tokens_dropped"][0], "home_assistant.token");
  EXPECT_TRUE(app_.settings().home_assistant.token.empty());

  EXPECT_EQ(run_stored_test()["error"], "no_token");
  // With no token left, the connection test ends before any request goes out.
  EXPECT_EQ(second_.seen().requests, 0);
  EXPECT_EQ(second_.seen().authorization.find("kept-secret"), std::string::npos);
}

// Stored documents in a private folder, where a folder planted at the
// name of a document's fresh copy makes every write of it fail for real.
class StorageFailureTest : public DesktopApiTest {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name into this array, so it must be a writable buffer and not a
    // string literal.
    char pattern[] = "/tmp/quillop-storage-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    saved_folder_ = sim::sim_options().data_dir;
    sim::sim_options().data_dir = folder_;
    // Persistence is left at its default here, unlike in the base fixture, because these tests
    // need real files.
    vormelind::AppPorts ports;
    app_.start(ports);
  }

  void TearDown() override {
    sim::sim_options().data_dir = saved_folder_;
    std::filesystem::remove_all(folder_);
    DesktopApiTest::TearDown();
  }

  void break_writes(const std::string& key) {
    // The inner folder keeps the planted one from being empty, so a plain remove cannot clear it
    // away. A folder in the way also stops a process running as root, which file permissions would
    // not.
    std::filesystem::create_directories(folder_ + "/" + key + ".json.neu/in-the-way");
  }

  // Reads the document as it lies on disk; a missing file gives an empty string.
  std::string stored(const std::string& key) const {
    std::ifstream in(folder_ + "/" + key + ".json");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string folder_;
  std::string saved_folder_;
};

TEST_F(StorageFailureTest, FailedWritesAreReportedAndChangeNothing) {
  ASSERT_EQ(send("PUT", "/api/settings", R"({"volume":30})").status, 200);
  app_.note_journal(vormelind::JournalCounter::Taps);
  // Puts the journal on disk before writes are broken, so that there is a stored copy to compare
  // with afterwards.
  ASSERT_TRUE(app_.save_journal());
  const std::string settings_before = stored("settings");
  const std::string journal_before = stored("journal");
  break_writes("settings");
  break_writes("journal");

  struct Case {
    const char* method;
    const char* path;
    const char* body;
    const char* log_line;
  };
  const Case cases[] = {
      {"PUT", "/api/settings", R"({"volume":70})", "settings: could not write settings.json"},
      {"PUT", "/api/password", R"({"new":"secret12"})", "settings: could not write settings.json"},
      {"PUT", "/api/adult", R"({"enabled":true,"pin":"1234"})",
       "settings: could not write settings.json"},
      {"POST", "/api/memory/reset", R"({"confirm":true})", "journal: could not write journal.json"},
  };
  // The order matters: if the failed password change had taken hold, the requests after it, sent
  // without a password, would be refused with 401 instead of reaching their own 500.
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    ApiResponse response = send(c.method, c.path, c.body);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(response.status, 500) << c.path;
    EXPECT_EQ(response.body, R"({"error":"save_failed"})") << c.path;
    EXPECT_NE(log.find(c.log_line), std::string::npos) << c.path << ": " << log;
  }
  // Still the 30 stored at the start, not the 70 whose write failed: memory and disk have to agree
  // after a failure.
  EXPECT_EQ(app_.settings().volume, 30);
  EXPECT_TRUE(app_.settings().security.password_hash.empty());
  EXPECT_TRUE(app_.settings().adult.pin_hash.empty());
  EXPECT_EQ(app_.journal().totals[0], 1u);
  EXPECT_EQ(stored("settings"), settings_before);
  EXPECT_EQ(stored("journal"), journal_before);
  EXPECT_EQ(send("GET", "/api/settings").status, 200) << "no password is asked for";
}

TEST_F(StorageFailureTest, DesktopSettingsStayAsStoredWhenTheirWriteFails) {
  DesktopSettings desktop;
  ASSERT_TRUE(save_desktop_settings(desktop));
  break_writes("desktop");
  ApiRequest request;
  request.method = "PUT";
  request.path = "/api/desktop";
  request.body = R"({"pc_music":false})";
  ::testing::internal::CaptureStderr();
  ApiResponse response = handle_desktop_api(desktop, api_, request);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.body, R"({"error":"save_failed"})");
  // The request asked for false; the record in memory keeps true, matching the file that could not
  // be replaced.
  EXPECT_TRUE(desktop.pc_music);
  EXPECT_NE(log.find("desktop: could not write desktop.json"), std::string::npos) << log;
}

}  // namespace
}  // namespace tavik
