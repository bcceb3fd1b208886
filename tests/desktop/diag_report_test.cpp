/*
 * Runs diag_report on chosen options and monitors, then reads the JSON text back with json_parse
 * and compares members. The default data folder and the running flag depend on what is in the
 * fixture's folders, so a test that needs another answer first makes a folder or a listening
 * server there. Line ends and indentation are checked on the raw text, as parsing loses them.
 */
#include "desktop/process/diag_report.h"

#include "core/json.h"
#include "desktop/process/single_instance.h"
#include "tests/desktop/shell_fixture.h"

namespace tavik {
namespace {

using vormelind::Json;
using DiagReport = ShellTest;

TEST_F(DiagReport, MembersInOrderInThePrettyForm) {
  Options options;
  std::vector<MonitorInfo> monitors(2);
  monitors[0].device = "left";
  monitors[0].work = {0, 0, 1920, 1040};
  monitors[0].primary = true;
  monitors[1].device = "right";
  monitors[1].work = {1920, 0, 3840, 1080};
  monitors[1].dpi = 144;
  std::string text = diag_report(options, monitors);

  // Without this stop, a text shorter than two bytes would wrap size() - 2 and make substr throw.
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ(text.substr(text.size() - 2), "}\n");
  EXPECT_NE(text.find("{\r\n  \"version\": \"0.2.1\",\r\n"), std::string::npos);
  Json report;
  ASSERT_EQ(vormelind::json_parse(text, report), vormelind::JsonError::None);
  // Kept as a list because the order of the members counts as well as their names.
  std::vector<std::string> keys;
  for (auto& item : report.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "build", "product", "data", "data_legacy",
                                            "port", "autostart", "autostart_command", "packaged",
                                            "running", "legacy_running", "monitors"}));
  EXPECT_EQ(report["data"], path("data/Quillop"));
  EXPECT_EQ(report["port"], 48673);
  EXPECT_EQ(report["running"], false);
  // The first monitor's dpi was never set above, so its 96 comes from a default.
  EXPECT_EQ(report["monitors"].dump(),
            R"([{"device":"left","dpi":96,"primary":true,"work":[0,0,1920,1040]},)"
            R"({"device":"right","dpi":144,"primary":false,"work":[1920,0,3840,1080]}])");
}

TEST_F(DiagReport, AGivenFolderIsShownUnchangedAndTheOlderFolderIsReported) {
  Options options;
  options.data = "relative/../folder";
  options.port = 5000;
  Json report;
  ASSERT_EQ(vormelind::json_parse(diag_report(options, {}), report), vormelind::JsonError::None);
  EXPECT_EQ(report["data"], "relative/../folder");
  EXPECT_EQ(report["data_legacy"], false);
  EXPECT_EQ(report["port"], 5000);

  // With no folder named in the options, this folder alone turns the answer from data/Quillop to
  // data/Tavik.
  std::filesystem::create_directories(path("data/Tavik"));
  ASSERT_EQ(vormelind::json_parse(diag_report(Options{}, {}), report), vormelind::JsonError::None);
  EXPECT_EQ(report["data"], path("data/Tavik"));
  EXPECT_EQ(report["data_legacy"], true);
}

TEST_F(DiagReport, ARunningInstanceIsReported) {
  InstanceServer server;
  // Has to be listening before the report is made.
  ASSERT_TRUE(server.listen(runtime_folder(), kInstanceName));
  Json report;
  ASSERT_EQ(vormelind::json_parse(diag_report(Options{}, {}), report), vormelind::JsonError::None);
  EXPECT_EQ(report["running"], true);
  EXPECT_EQ(report["legacy_running"], false);
}

}  // namespace
}  // namespace tavik
