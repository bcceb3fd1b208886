#include "desktop/window/placement.h"

#include <gtest/gtest.h>

#include <string>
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

// A quarter inch and the kept half width in from the right, on the bottom;
// the arms may reach past the edge there, as a drag lets them.
TEST(PlacementTest, DefaultPlaceIsBottomRightOfThePrimary) {
  struct Case {
    MonitorInfo monitor;
    int32_t want_x, want_y, want_scale;
  };
  const Case cases[] = {
      {full_hd(), 1920 - 24 - 63, 1040, 3},  // (1833, 1040)
      {monitor("mon-a", "DP-1", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}), 1833, 1080, 3},
      {monitor("b", "DP-2", {1920, 0, 3840, 1080}, {1920, 0, 3840, 1080}, 144), 3840 - 36 - 105,
       1080, 5},
  };
  for (const Case& c : cases) {
    MonitorChoice choice = choose_monitor(Placement{}, {c.monitor}, 3, false);
    EXPECT_TRUE(choice.usable);
    EXPECT_EQ(choice.x, c.want_x) << c.monitor.monitor;
    EXPECT_EQ(choice.y, c.want_y) << c.monitor.monitor;
    EXPECT_EQ(choice.scale, c.want_scale) << c.monitor.monitor;
  }

  // The last monitor marked primary is the fallback.
  std::vector<MonitorInfo> monitors = {
      full_hd("a", 0),
      monitor("b", "DP-2", {1920, 0, 3840, 1080}, {1920, 0, 3840, 1080}, 144, true)};
  MonitorChoice choice = choose_monitor(Placement{}, monitors, 3, false);
  EXPECT_EQ(choice.scale, 5);
  EXPECT_EQ(choice.x, 3840 - 36 - 105);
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

// A stored fraction far outside 0..1 (a hand-edited file) still lands on the
// work area's edge on its side, in x and in y.
TEST(PlacementTest, StoredFractionsPlaceTheFeet) {
  struct Case {
    double x, y;
    int32_t want_x, want_y;
  };
  const Case cases[] = {
      {0.5, 1.0, 960, 1040},        {0, 0, 63, 174},
      {2.0, 2.0, 1857, 1040},       {1.2e6, 0.5, 1857, 520},
      {0.5, 2.1e6, 960, 1040},      {1e300, 1e300, 1857, 1040},
      {-1.2e6, -2.1e6, 63, 174},    {-1e300, 0.5, 63, 520},
  };
  for (const Case& c : cases) {
    for (int32_t left : {0, 1920}) {
      MonitorChoice choice =
          choose_monitor(place_on("mon-a", "DP-1", 1920, 1080, c.x, c.y), {full_hd("mon-a", left)},
                         3, false);
      EXPECT_TRUE(choice.usable);
      EXPECT_EQ(choice.x, left + c.want_x) << c.x << " on a monitor at " << left;
      EXPECT_EQ(choice.y, c.want_y) << c.y << " on a monitor at " << left;
    }
  }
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
  EXPECT_EQ(fallback.x, 1833);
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

// A drop stores the place and chooses again from it: the character stays
// where the drag held it, as far as a drag's clamp lets it go (arms and
// hats past the edge), and moves only to snap to the bottom.
TEST(PlacementTest, ADropStaysWhereTheDragHeldIt) {
  const MonitorInfo whole = monitor("whole", "DP-1", {0, 0, 1920, 1080}, {0, 0, 1920, 1080});
  const MonitorInfo panel_on_top =
      monitor("dense", "DP-2", {1920, 0, 3840, 1080}, {1920, 30, 3840, 1080}, 144);
  struct Case {
    const char* edge;
    MonitorInfo monitor;
    int32_t size;
    int32_t pointer_x, pointer_y;  // where the drag takes the feet
    int32_t want_x, want_y;
  };
  const Case cases[] = {
      {"right", whole, 3, 5000, 700, 1857, 700},
      {"left", whole, 3, -5000, 700, 63, 700},
      {"top", whole, 3, 960, -5000, 960, 174},
      {"bottom", whole, 3, 960, 5000, 960, 1080},
      {"near the bottom", whole, 3, 960, 1071, 960, 1080},
      {"right", full_hd(), 4, 5000, 600, 1920 - 84, 600},
      {"left", full_hd(), 4, -5000, 600, 84, 600},
      {"top", full_hd(), 4, 700, -5000, 700, 232},
      {"bottom", full_hd(), 2, 700, 5000, 700, 1040},
      {"right", panel_on_top, 3, 9000, 500, 3840 - 105, 500},
      {"left", panel_on_top, 3, 0, 500, 1920 + 105, 500},
      {"top", panel_on_top, 3, 2500, 0, 2500, 30 + 290},
      {"bottom", panel_on_top, 3, 2500, 1066, 2500, 1080},
  };
  for (const Case& c : cases) {
    const std::vector<MonitorInfo> monitors = {c.monitor};
    const int32_t scale = scale_for_dpi(c.size, c.monitor.dpi);
    int32_t held_x = c.pointer_x;
    int32_t held_y = c.pointer_y;
    clamp_anchor(c.monitor.work, scale, c.monitor.dpi, held_x, held_y);
    MonitorChoice dropped = choose_monitor(capture_placement(held_x, held_y, monitors), monitors,
                                           c.size, false);
    const std::string what = std::string(c.edge) + " of " + c.monitor.monitor;
    EXPECT_EQ(held_x, c.want_x) << what;
    EXPECT_EQ(held_y, c.want_y) << what;
    EXPECT_EQ(dropped.x, held_x) << what;
    EXPECT_EQ(dropped.y, held_y) << what;
    EXPECT_EQ(dropped.scale, scale) << what;
  }
}

// Anywhere a drag may hold it, the stored fractions give the same pixel
// back: a rounding in either direction would move it a pixel on release.
TEST(PlacementTest, EveryHeldPlaceComesBackFromItsStoredPlace) {
  const std::vector<MonitorInfo> monitors = {
      monitor("odd", "DP-1", {-1366, 0, 0, 768}, {-1366, 23, -1, 741}, 120)};
  const ScreenRect& work = monitors[0].work;
  for (int32_t x = work.left; x <= work.right; ++x) {
    for (int32_t y = work.top; y <= work.bottom; y += 7) {
      int32_t held_x = x;
      int32_t held_y = y;
      clamp_anchor(work, 4, 120, held_x, held_y);
      MonitorChoice dropped =
          choose_monitor(capture_placement(held_x, held_y, monitors), monitors, 3, false);
      ASSERT_EQ(dropped.scale, 4);
      ASSERT_EQ(dropped.x, held_x) << x << "," << y;
      ASSERT_EQ(dropped.y, held_y) << x << "," << y;
    }
  }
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
