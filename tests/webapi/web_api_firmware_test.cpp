/*
 * Checks the firmware part of the web API: the status report, the question whether an update may
 * start, and the return to the previous image. The fixture gives the fake device a full
 * FirmwareInfo, which the tests then alter through device.firmware before sending requests.
 * Expected bodies are compared as whole strings, so the order of the keys counts too.
 */
#include <gtest/gtest.h>

#include <string>

#include "web_api_fixture.h"

namespace vormelind {
namespace {

// A device that updates itself: running "ota_0", "ota_1" holding the
// previous firmware.
class FirmwareApiTest : public testing::WebApiTest {
 protected:
  void SetUp() override {
    WebApiTest::SetUp();
    FirmwareInfo info;
    // Here the framework version "5.1" comes before the build "b2"; the reply lists them the other
    // way round.
    info.running = {true, "ota_0", true, FirmwareState::Valid, "fw-2", "5.1", "b2"};
    info.other = {true, "ota_1", true, FirmwareState::Valid, "fw-1", "5.1", "b1"};
    info.boot_state = FirmwareState::Valid;
    info.rollback_possible = true;
    info.can_boot_other = true;
    device.firmware = info;
    device.build = "267a8b3";
  }

  // Changes the info made by SetUp, so the device must still have one. The give-up time of 540000
  // ms shows up as 540 seconds in the reply.
  void put_on_probation(int32_t confirm_in_ms) {
    device.firmware->pending = true;
    device.firmware->boot_state = FirmwareState::PendingVerify;
    device.firmware->waiting_for = "wifi";
    device.firmware->confirm_in_ms = confirm_in_ms;
    device.firmware->give_up_in_ms = 540000;
  }
};

// The requests carry a valid token but no password, and a body that isn't JSON. Getting 501 for
// all three shows that missing support is noticed before either of those is looked at.
TEST_F(FirmwareApiTest, DesktopAnswersNotSupportedBeforePasswordAndBody) {
  device.firmware.reset();
  set_password("secret1");
  for (const char* method_path : {"GET /api/ota", "POST /api/ota", "POST /api/ota/rollback"}) {
    const std::string text = method_path;
    // Each entry holds method and path in one string, split at the first space.
    const size_t space = text.find(' ');
    ApiResponse response = send(text.substr(0, space), text.substr(space + 1), "x", bearer);
    EXPECT_EQ(response.status, 501) << text;
    EXPECT_EQ(response.body, R"({"error":"not_supported"})") << text;
  }
  EXPECT_EQ(device.rollbacks, 0);
}

// The whole body is compared, which also shows that "probation" is left out while nothing is
// pending.
TEST_F(FirmwareApiTest, StatusShowsBothPartitions) {
  ApiResponse response = send("GET", "/api/ota");
  EXPECT_EQ(response.body,
            R"({"build":"267a8b3",)"
            R"("running":{"partition":"ota_0","present":true,"has_image":true,"state":"valid",)"
            R"("firmware_id":"fw-2","build":"b2","idf":"5.1"},)"
            R"("other":{"partition":"ota_1","present":true,"has_image":true,"state":"valid",)"
            R"("firmware_id":"fw-1","build":"b1","idf":"5.1"},)"
            R"("boot_state":"valid","pending":false,"rollback_possible":true,"can_boot_other":true})");

  // Info that can't be read gives the same status as a device without any.
  device.firmware_readable = false;
  EXPECT_EQ(send("GET", "/api/ota").status, 501);
}

TEST_F(FirmwareApiTest, ProbationCountsStartedSeconds) {
  // Seconds are rounded up: 1 ms is still one second to wait and 1001 ms are two, while 0 stays 0.
  // Naming std::pair once is enough, as the other entries take their type from it.
  for (const auto& [ms, seconds] : {std::pair{1, 1}, {1000, 1}, {1001, 2}, {0, 0}}) {
    put_on_probation(ms);
    Json answer = testing::doc(send("GET", "/api/ota").body);
    EXPECT_EQ(json_write(answer["probation"]),
              R"({"waiting_for":"wifi","confirm_in_s":)" + std::to_string(seconds) +
                  R"(,"give_up_in_s":540,"stable_s":60})")
        << ms;
    EXPECT_EQ(answer["boot_state"], "pending_verify");

    // While the new image is unconfirmed, a further update is refused with 409, along with the
    // same remaining seconds and what it waits for.
    ApiResponse busy = send("POST", "/api/ota");
    EXPECT_EQ(busy.status, 409);
    EXPECT_EQ(busy.body, R"({"error":"pending_verify","confirm_in_s":)" + std::to_string(seconds) +
                             R"(,"waiting_for":"wifi"})");
  }
}

TEST_F(FirmwareApiTest, ReadyWhenNothingIsOnProbation) {
  EXPECT_EQ(send("POST", "/api/ota").body, R"({"ready":true})");
  set_password("secret1");
  // Once a password is set, the token alone isn't enough to update; the password must come with
  // the request as well.
  EXPECT_EQ(send("POST", "/api/ota", "", bearer).body, R"({"error":"password_required"})");
  EXPECT_EQ(send("POST", "/api/ota", "", bearer, "secret1").body, R"({"ready":true})");
}

TEST_F(FirmwareApiTest, RollbackAnswers) {
  struct Case {
    const char* what;
    std::string body;
    bool can_boot_other;
    std::string error;  // the device's rollback error; empty succeeds
    int status;
    const char* answer;
  };
  // Only a JSON true counts as confirmation, so 1 and plain text are refused. In "no previous" the
  // device would report no error, hence the 409 comes from can_boot_other. Of the device's errors
  // "invalid_image" gives 409 and "flash" gives 500 under its own name, while "-" is replaced by
  // "rollback_failed".
  const Case cases[] = {
      {"number", R"({"confirm":1})", true, "", 400, R"({"error":"confirm_required"})"},
      {"not json", "yes", true, "", 400, R"({"error":"confirm_required"})"},
      {"no previous", R"({"confirm":true})", false, "", 409, R"({"error":"no_previous"})"},
      {"invalid image", R"({"confirm":true})", true, "invalid_image", 409,
       R"({"error":"invalid_image"})"},
      {"other word", R"({"confirm":true})", true, "flash", 500, R"({"error":"flash"})"},
      {"no word", R"({"confirm":true})", true, "-", 500, R"({"error":"rollback_failed"})"},
      {"done", R"({"confirm":true})", true, "", 200,
       R"({"ok":true,"restarting":true,"partition":"ota_1"})"},
  };
  for (const Case& c : cases) {
    device.firmware->can_boot_other = c.can_boot_other;
    device.rollback_error = c.error;
    ApiResponse response = send("POST", "/api/ota/rollback", c.body);
    EXPECT_EQ(response.status, c.status) << c.what;
    EXPECT_EQ(response.body, c.answer) << c.what;
  }
  // The reply announces a restart, but the API must not ask for a second one.
  EXPECT_EQ(device.restarts, 0);  // the device restarts by itself
}

}  // namespace
}  // namespace vormelind
