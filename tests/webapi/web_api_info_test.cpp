/*
 * Checks the read-only answers that describe the device: general info, modules, time zones and
 * characters. Most tests use a fixture with one character and a get() that expects status 200 and
 * parses the reply. Two need a device that overrides virtual methods, so they build their own
 * WebApi around it. The JSON keeps its keys in the order they were written, and several tests rely
 * on that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assistant/claude_sessions.h"
#include "character/ghost/ghost_character.h"
#include "core/time_zone_table.h"
#include "web_api_fixture.h"

namespace vormelind {
namespace {

// The array outlives every WebApi built on it, which receives just the pointer and the length 1.
const CharacterDef* const kCharacters[] = {&kGhostCharacter};

class InfoApiTest : public testing::WebApiTest {
 protected:
  InfoApiTest() : WebApiTest(kCharacters, 1) {}

  // Sends no token, only an optional password. Requests that need the token or expect another
  // status have to use send() directly.
  Json get(const char* path, const std::string& password = "") {
    ApiResponse response = send("GET", path, "", "", password);
    EXPECT_EQ(response.status, 200) << path;
    return testing::doc(response.body);
  }
};

// A device with a build id and firmware to report.
class FirmwareDevice : public testing::FakeDevice {
 public:
  const char* build_id() const override { return "abc123"; }
  // Sets only the fields the test looks at and leaves the others at their defaults.
  bool firmware_info(FirmwareInfo& info) const override {
    info.running.firmware_id = "fw-7";
    info.pending = true;
    return true;
  }
};

TEST_F(InfoApiTest, KeysComeInTheirOrder) {
  device.clock_ms = 123456;
  device.network.connected = true;
  device.network.hostname = "127.0.0.1:48673";
  Json info = get("/api/info");
  // Comparing the full key list also shows that "build" and "firmware_id" are missing here, as
  // this device doesn't report them.
  std::vector<std::string> keys;
  for (const auto& [key, value] : info.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "character", "language", "firmware", "version",
                                            "platform", "mood", "password_set", "authorized", "ota",
                                            "uptime_s", "free_heap", "network"}));
  EXPECT_EQ(info["firmware"], "Quillop");
  EXPECT_EQ(info["version"], "0.3.0");
  EXPECT_EQ(info["platform"], "desktop");
  // 123456 ms are cut to whole seconds, giving 123.
  EXPECT_EQ(info["uptime_s"], 123);
  EXPECT_EQ(json_write(info["network"]),
            R"({"setup_mode":false,"connected":true,"ssid":"","ip":"","rssi":0,"ap_ssid":"",)"
            R"("ap_ip":"","hostname":"127.0.0.1:48673"})");
}

// A plain TEST, as the fixture's device is a FakeDevice by value and can't be replaced by a
// derived one.
TEST(InfoFirmwareTest, BuildAndFirmwareShowWhereTheDeviceHasThem) {
  FirmwareDevice device;
  WebApi api(&device, nullptr, 0, nullptr, 0);
  ApiRequest request{"GET", "/api/info", "", "", "", ""};
  Json info = testing::doc(api.handle_request(request).body);
  EXPECT_EQ(info["build"], "abc123");
  EXPECT_EQ(info["firmware_id"], "fw-7");
  EXPECT_EQ(info["firmware_pending"], true);
  // With no character to take a name from and none in the settings, the product name is used.
  EXPECT_EQ(info["name"], "Vormelind");  // no characters at all
}

// A device whose character shows the assistant's status.
class AssistantDevice : public testing::FakeDevice {
 public:
  ClaudeSessions* claude() override { return &sessions; }
  // Bits 0 and 7 are set, and the reply turns them into the names "thinking" and "tests_passed",
  // lowest bit first.
  uint16_t status_icons() const override { return (1u << 0) | (1u << 7); }
  bool fireworks_active() const override { return true; }
  ClaudeSessions sessions;
};

TEST(InfoAssistantTest, AssistantStatusComesBeforeTheNetwork) {
  AssistantDevice device;
  WebApi api(&device, nullptr, 0, nullptr, 0);
  ApiRequest request{"GET", "/api/info", "", "", "", ""};
  Json info = testing::doc(api.handle_request(request).body);
  EXPECT_EQ(json_write(info["claude"]),
            R"({"activity":"idle","sessions":0,"waiting":0,"props":["thinking","tests_passed"],)"
            R"("fireworks":true})");
  auto claude = info.find("claude");
  // Must stop the test here on failure, because std::next may not step past the end.
  ASSERT_NE(claude, info.end());
  EXPECT_EQ(std::next(claude).key(), "network");
}

TEST_F(InfoApiTest, NameFollowsSettingsAndLanguage) {
  struct Case {
    const char* name;
    const char* character;
    const char* language;
    const char* shown;
  };
  // A name in the settings wins, then the character's own name, then the product name if the
  // character is unknown. English gets name_en, while French, which has no name of its own, gets
  // name_de.
  const Case cases[] = {
      {"Casper", "tavik", "en", "Casper"},
      {"", "tavik", "en", kGhostCharacter.name_en},
      {"", "tavik", "fr", kGhostCharacter.name_de},
      {"", "nobody", "en", "Vormelind"},
  };
  for (const Case& c : cases) {
    device.settings_.name = c.name;
    device.settings_.character = c.character;
    device.settings_.language = c.language;
    EXPECT_EQ(get("/api/info")["name"], c.shown) << c.name << c.character << c.language;
  }
}

// The info page itself stays readable without a password and answers 200 either way; only
// "authorized" changes. Password and token each suffice.
TEST_F(InfoApiTest, AuthorizedTellsWhetherThisRequestMayUseTheApi) {
  EXPECT_EQ(get("/api/info")["authorized"], true);
  set_password("secret-1");
  EXPECT_EQ(get("/api/info")["authorized"], false);
  EXPECT_EQ(get("/api/info", "secret-1")["authorized"], true);
  EXPECT_EQ(testing::doc(send("GET", "/api/info", "", bearer).body)["authorized"], true);
}

TEST_F(InfoApiTest, PasswordGuessesThroughInfoCountTowardsTheLockout) {
  set_password("secret-1");
  // After five wrong guesses even the right password is turned down. The info page shows this just
  // as "authorized": false, but the login answers 429, so both share one count of failures.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(get("/api/info", "guess")["authorized"], false);
  EXPECT_EQ(get("/api/info", "secret-1")["authorized"], false);
  EXPECT_EQ(send("POST", "/api/login", R"({"password":"secret-1"})").status, 429);
}

TEST_F(InfoApiTest, ModulesFollowTheDevicesServices) {
  device.settings_.modules.weather = true;
  // "available" and "enabled" are independent: claude is there but switched off, and weather
  // becomes enabled through the setting alone.
  EXPECT_EQ(json_write(get("/api/modules")),
            R"([{"id":"claude","available":true,"enabled":false},)"
            R"({"id":"home_assistant","available":false,"enabled":false},)"
            R"({"id":"weather","available":true,"enabled":true},)"
            R"({"id":"voice","available":false,"enabled":false},)"
            R"({"id":"calendar","available":false,"enabled":false},)"
            R"({"id":"music","available":false,"enabled":false}])");
}

TEST_F(InfoApiTest, TimeZonesListTheTableWithoutOldNames) {
  Json zones = get("/api/timezones");
  size_t count = 0;
  const TimeZoneEntry* table = time_zone_table(&count);
  // Both sizes are checked before the loop, which indexes the two lists side by side and needs
  // them equally long.
  ASSERT_EQ(zones["zones"].size(), 71u);
  ASSERT_EQ(count, 71u);
  for (size_t i = 0; i < count; ++i) EXPECT_EQ(zones["zones"][i], table[i].name);
  // Older or alternative names can still be stored in the settings, but the list must not offer
  // them.
  for (const char* alias : {"Europe/Kiev", "Asia/Calcutta", "GMT", "Etc/UTC"}) {
    EXPECT_EQ(std::find(zones["zones"].begin(), zones["zones"].end(), alias), zones["zones"].end())
        << alias;
  }
}

TEST_F(InfoApiTest, SelectedZoneKeepsAStoredNameThatMatchesTheRule) {
  struct Case {
    const char* zone_id;
    std::string rule;
    std::string shown;
  };
  // Taken from the table so that the first case stays a match even if the zone's rule changes.
  const std::string kyiv = find_time_zone("Europe/Kyiv")->rule;
  // The stored name is kept only while it fits the stored rule, even if it is an old one like
  // "Europe/Kiev". With "UTC0" it no longer fits, so the name is looked up from the rule instead.
  // A rule that no zone has, like "XYZ-13", gives an empty name.
  const Case cases[] = {
      {"Europe/Kiev", kyiv, "Europe/Kiev"},
      {"", "UTC0", zone_for_posix_tz("UTC0")},
      {"Europe/Kiev", "UTC0", zone_for_posix_tz("UTC0")},
      {"", "XYZ-13", ""},
  };
  for (const Case& c : cases) {
    device.settings_.timezone_id = c.zone_id;
    device.settings_.timezone = c.rule;
    Json zones = get("/api/timezones");
    EXPECT_EQ(zones["id"], c.shown) << c.zone_id << " " << c.rule;
    // The rule itself is passed on unchanged in all cases, including the one without a zone.
    EXPECT_EQ(zones["posix"], c.rule);
  }
}

TEST_F(InfoApiTest, CharacterListNamesThePictures) {
  Json list = get("/api/characters");
  ASSERT_EQ(list.size(), 1u);
  // Builds the expected text by joining strings, German first, so it holds as long as the names
  // contain nothing that JSON would escape.
  EXPECT_EQ(json_write(list[0]["name"]), std::string(R"({"de":")") + kGhostCharacter.name_de +
                                             R"(","en":")" + kGhostCharacter.name_en + R"("})");
  EXPECT_EQ(list[0]["preview"], "/img/tavik.png");
  EXPECT_EQ(list[0]["sprite"], "/img/tavik-sprite.png");
  EXPECT_EQ(list[0]["sprite_info"], "/img/tavik.json");
  EXPECT_EQ(list[0]["accent"], "#ffc85a");
}

}  // namespace
}  // namespace vormelind
