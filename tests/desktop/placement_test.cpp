#include "desktop/window/placement.h"

#include <gtest/gtest.h>

#include <vector>

#include "desktop/window/window_geometry.h"

namespace tavik {
namespace {

MonitorInfo monitor(const char* name, const char* device, ScreenRect rect, ScreenRect work,
                    int32_t dpi = 96, bool primary = false) {
  return MonitorInfo{name, device, rect, work, dpi, primary};
}

MonitorInfo full_hd(const char* name = "mon-a", int32_t left = 0) {
  return monitor(name, "DP-1", {left, 0, left + 1920, 1080}, {left, 0, left + 1920, 1040});
}

Placement place_on(const char* name, const char* device, int32_t w, int32_t h, double x, double y) {
  return Placement{true, name, device, x, y, w, h};
}

TEST(WindowGeometryTest, SizesForTheScales) {
  struct Case {
    int32_t scale, text_px, width, height, margin_x, margin_top;
  };
  for (const Case& c : {Case{3, 29, 450, 719, 129, 220}, Case{2, 19, 300, 474, 86, 144},
                        Case{10, 38, 1500, 1458, 430, 264}}) {
    WindowGeometry g = window_geometry(c.scale, c.text_px);
    EXPECT_EQ(g.scale, c.scale);
    EXPECT_EQ(g.width, c.width) << c.scale;
    EXPECT_EQ(g.height, c.height) << c.scale;
    EXPECT_EQ(g.margin_x, c.margin_x) << c.scale;
    EXPECT_EQ(g.margin_top, c.margin_top) << c.scale;
    EXPECT_EQ(g.height - g.margin_top - 96 * c.scale,
              c.scale == 3 ? 211 : c.scale == 2 ? 138 : 234);
  }
}

TEST(WindowGeometryTest, WindowCornerPutsTheFeetOnTheAnchor) {
  WindowGeometry g = window_geometry(3, 29);
  ScreenRect r = window_rect_for_anchor(g, 1833, 1040);
  EXPECT_EQ(r.left, 1833 - 96 - 129);
  EXPECT_EQ(r.top, 1040 - 276 - 220);
  EXPECT_EQ(r.right - r.left, 450);
  EXPECT_EQ(r.bottom - r.top, 719);
}

// The window's edges around the part a clamp keeps inside: declared to the
// window manager, it keeps that part on the screen and no more.
TEST(WindowGeometryTest, MarginsAroundTheKeptPart) {
  for (int32_t scale : {2, 3, 4, 10}) {
    WindowGeometry g = window_geometry(scale, scale < 3 ? 19 : scale < 6 ? 29 : 38);
    WindowMargins m = margins_around_kept_part(g);
    ScreenRect r = window_rect_for_anchor(g, 1000, 900);
    EXPECT_EQ(r.left + m.left, 1000 - 21 * scale) << scale;
    EXPECT_EQ(r.right - m.right, 1000 + 21 * scale) << scale;
    EXPECT_EQ(r.top + m.top, 900 - 58 * scale) << scale;
    EXPECT_EQ(r.bottom - m.bottom, 900) << scale;
  }
  WindowMargins medium = margins_around_kept_part(window_geometry(3, 29));
  EXPECT_EQ(medium.left, 162);
  EXPECT_EQ(medium.right, 162);
  EXPECT_EQ(medium.top, 322);
  EXPECT_EQ(medium.bottom, 223);
}

TEST(PlacementTest, ScaleForDpi) {
  struct Case {
    int32_t size, dpi, scale;
  };
  for (const Case& c : {Case{2, 96, 2}, Case{3, 96, 3}, Case{3, 120, 4}, Case{3, 144, 5},
                        Case{3, 192, 6}, Case{4, 288, 10}, Case{3, 0, 3}, Case{4, 96, 4}}) {
    EXPECT_EQ(scale_for_dpi(c.size, c.dpi), c.scale) << c.size << " at " << c.dpi;
  }
}

TEST(PlacementTest, DefaultPlaceIsBottomRightOfThePrimary) {
  std::vector<MonitorInfo> monitors = {full_hd()};
  MonitorChoice choice = choose_monitor(Placement{}, monitors, 3, false);
  EXPECT_TRUE(choice.usable);
  // A quarter inch and the kept half width (1833) would cut the picture's
  // right 9 pixels: it is moved in until all 96 of its right half show.
  EXPECT_EQ(choice.x, 1920 - 96);
  EXPECT_EQ(choice.y, 1040);
  EXPECT_EQ(choice.scale, 3);

  // The last monitor marked primary is the fallback.
  monitors = {full_hd("a", 0), monitor("b", "DP-2", {1920, 0, 3840, 1080},
                                       {1920, 0, 3840, 1080}, 144, true)};
  choice = choose_monitor(Placement{}, monitors, 3, false);
  EXPECT_EQ(choice.scale, 5);
  EXPECT_EQ(choice.x, 3840 - 160);
  EXPECT_EQ(choice.y, 1080);
}

TEST(PlacementTest, NoMonitorIsNotUsable) {
  MonitorChoice choice = choose_monitor(place_on("a", "DP-1", 1920, 1080, 0.5, 1), {}, 3, false);
  EXPECT_FALSE(choice.usable);
  EXPECT_EQ(choice.scale, 3);
  EXPECT_EQ(nearest_monitor(5, 5, {}), -1);
  EXPECT_FALSE(capture_placement(5, 5, {}).present);
}

TEST(PlacementTest, StoredMonitorFoundByNameAfterAResolutionChange) {
  std::vector<MonitorInfo> monitors = {
      monitor("other", "DP-2", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 96, true),
      monitor("mon-a", "DP-1", {1920, 0, 4480, 1440}, {1920, 0, 4480, 1400})};
  MonitorChoice choice =
      choose_monitor(place_on("mon-a", "DP-1", 1920, 1080, 0.5, 1.0), monitors, 3, false);
  EXPECT_TRUE(choice.usable);
  EXPECT_EQ(choice.x, 1920 + 1280);
  EXPECT_EQ(choice.y, 1400);
}

TEST(PlacementTest, FindSavedMonitor) {
  std::vector<MonitorInfo> twins = {full_hd("same", 0),
                                    monitor("same", "DP-2", {1920, 0, 4480, 1440},
                                            {1920, 0, 4480, 1440})};
  EXPECT_EQ(find_saved_monitor(place_on("same", "x", 2560, 1440, 0, 0), twins), 1);
  EXPECT_EQ(find_saved_monitor(place_on("same", "x", 1920, 1080, 0, 0), twins), 0);
  EXPECT_EQ(find_saved_monitor(place_on("same", "x", 800, 600, 0, 0), twins), 0);
  // Without a monitor text the device name and the size must both match.
  EXPECT_EQ(find_saved_monitor(place_on("", "DP-2", 2560, 1440, 0, 0), twins), 1);
  EXPECT_EQ(find_saved_monitor(place_on("", "DP-2", 1920, 1080, 0, 0), twins), -1);
  // With a monitor text nobody has, the device name is not tried.
  EXPECT_EQ(find_saved_monitor(place_on("gone", "DP-1", 1920, 1080, 0, 0), twins), -1);
}

TEST(PlacementTest, MissingStoredMonitorFallsBackOrWaits) {
  std::vector<MonitorInfo> monitors = {full_hd()};
  Placement gone = place_on("gone", "DP-9", 1920, 1080, 0.1, 0.5);
  MonitorChoice fallback = choose_monitor(gone, monitors, 3, false);
  EXPECT_TRUE(fallback.usable);
  EXPECT_EQ(fallback.x, 1920 - 96);
  EXPECT_EQ(fallback.y, 1040);
  EXPECT_FALSE(choose_monitor(gone, monitors, 3, true).usable);
}

TEST(PlacementTest, ClampKeepsTheCharacterInsideTheWorkArea) {
  ScreenRect work{0, 0, 1920, 1040};
  struct Case {
    int32_t x, y, want_x, want_y;
  };
  for (const Case& c : {Case{0, 0, 63, 174}, Case{5000, 5000, 1857, 1040},
                        Case{500, 1031, 500, 1040}, Case{500, 1030, 500, 1030}}) {
    int32_t x = c.x;
    int32_t y = c.y;
    clamp_anchor(work, 3, 96, x, y);
    EXPECT_EQ(x, c.want_x) << c.x << "," << c.y;
    EXPECT_EQ(y, c.want_y) << c.x << "," << c.y;
  }
  // A work area too small for the character: its middle across; the middle
  // down lies below the bottom, which the bottom snap then takes.
  int32_t x = 0;
  int32_t y = 0;
  clamp_anchor(ScreenRect{100, 100, 140, 200}, 3, 96, x, y);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 200);
  // The bottom snap grows with the DPI: 15 pixels at 144.
  x = 500;
  y = 1026;
  clamp_anchor(work, 3, 144, x, y);
  EXPECT_EQ(y, 1040);
}

// Where the program chooses the place (a stored one, a new size where the
// old one stood), the whole 64 x 92 picture above the feet is on the work
// area, though a drag's clamp lets arms and hats reach past its edges.
TEST(PlacementTest, AChosenPlaceShowsTheWholePicture) {
  std::vector<MonitorInfo> monitors = {full_hd()};
  struct Case {
    double x, y;
    int32_t size, want_x, want_y;
  };
  for (const Case& c : {Case{1.0, 1.0, 3, 1920 - 96, 1040}, Case{0.0, 0.5, 3, 96, 520},
                        Case{0.95, 1.0, 4, 1920 - 128, 1040}, Case{0.5, 0.0, 4, 960, 368},
                        Case{0.5, 0.2, 2, 960, 208}, Case{0.02, 0.0, 2, 64, 184}}) {
    MonitorChoice choice =
        choose_monitor(place_on("mon-a", "DP-1", 1920, 1080, c.x, c.y), monitors, c.size, false);
    EXPECT_EQ(choice.x, c.want_x) << c.x << "," << c.y << " size " << c.size;
    EXPECT_EQ(choice.y, c.want_y) << c.x << "," << c.y << " size " << c.size;
  }
  // Too small for the whole picture: the drag's limits stay.
  monitors = {monitor("tiny", "DP-1", {0, 0, 160, 200}, {0, 0, 160, 200})};
  MonitorChoice tiny = choose_monitor(place_on("tiny", "DP-1", 160, 200, 1.0, 0.0), monitors, 3, false);
  EXPECT_EQ(tiny.x, 160 - 63);
  EXPECT_EQ(tiny.y, 174);
}

TEST(PlacementTest, NearestMonitor) {
  std::vector<MonitorInfo> monitors = {full_hd("a", 0), full_hd("b", 2000)};
  EXPECT_EQ(nearest_monitor(100, 100, monitors), 0);
  EXPECT_EQ(nearest_monitor(1959, 100, monitors), 0);  // 40 from a, 41 from b
  EXPECT_EQ(nearest_monitor(1960, 100, monitors), 1);
  // The right edge is outside: x = 1920 is 1 from a; equal distances keep the first.
  monitors = {full_hd("a", 0), full_hd("b", 1921)};
  EXPECT_EQ(nearest_monitor(1920, 100, monitors), 0);
  EXPECT_EQ(nearest_monitor(2500, -50, monitors), 1);
}

TEST(PlacementTest, CaptureGivesFractionsOfTheWorkArea) {
  std::vector<MonitorInfo> monitors = {full_hd("a", 0), full_hd("b", 1920)};
  Placement place = capture_placement(1920 + 960, 1040, monitors);
  EXPECT_TRUE(place.present);
  EXPECT_EQ(place.monitor, "b");
  EXPECT_EQ(place.device, "DP-1");
  EXPECT_DOUBLE_EQ(place.x, 0.5);
  EXPECT_DOUBLE_EQ(place.y, 1.0);
  EXPECT_EQ(place.monitor_w, 1920);
  EXPECT_EQ(place.monitor_h, 1080);

  // Round trip: the stored place gives the same anchor back.
  MonitorChoice choice = choose_monitor(place, monitors, 3, false);
  EXPECT_EQ(choice.x, 1920 + 960);
  EXPECT_EQ(choice.y, 1040);

  monitors = {monitor("flat", "DP-1", {0, 0, 100, 100}, {0, 0, 100, 0})};
  EXPECT_DOUBLE_EQ(capture_placement(50, 50, monitors).y, 0.0);
}

}  // namespace
}  // namespace tavik
