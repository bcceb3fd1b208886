/*
 * Checks what reaches the screen: where the speech bubble sits, which pixels it draws, how clicks
 * are sorted, and when the timer badge and focus panel show. The fixture starts a full app, adds
 * its own pointer device and moves simulated time by hand. Two kinds of step matter: app ticks
 * bring bubble, badge and focus up to date, while the UI runtime's timer handler moves animations
 * on before a frame is drawn. Positions and texts are read from a UI snapshot, colours from the
 * drawn pixels. Expected positions are worked out from the canvas scale and the character's
 * corner.
 */
#include <string>
#include <vector>

#include "app/app_steps.h"
#include "app/screen/speech_bubble.h"
#include "app_fixture.h"
#include "ui/fonts.h"
#include "ui/input_device.h"

namespace vormelind {
namespace {

constexpr int32_t kS = 3;  // the App's default canvas: scale 3, character at (129, 140)
// Colours are plain RGB, while pixel() also carries alpha in the top byte. An opaque match
// therefore needs 0xFF000000 or-ed in, and a transparent pixel is known by a zero top byte.
constexpr uint32_t kOutline = 0x34397A;
constexpr uint32_t kFill = 0xE9EDFF;

class AppScreen : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    start();
  }

  void tick() { app_->tick(); }
  void step(int32_t ms) {
    advance(ms);
    tick();
  }
  // Lets the bubble's slide end and draws the frame.
  void settle_and_draw() {
    // Moves time without an app tick, so a test that compares with the bubble's end has to allow
    // for these 200 ms.
    advance(200);
    runtime_.timer_handler();
    draw();
  }
  void set_language(const char* language) {
    Settings next = app_->settings();
    next.language = language;
    app_->apply_settings(next, false);
  }
  // A pointer press at (x, y) held for held_ms.
  void click(int32_t x, int32_t y, int32_t held_ms = 50) {
    // The second read lets the device see the button still down after held_ms, which is what tells
    // a long press from a tap. The third delivers the release.
    pointer_ = {{x, y}, true};
    input_.read();
    advance(held_ms);
    input_.read();
    pointer_.pressed = false;
    input_.read();
  }

  // Declared before input_, so it is already initialised when input_'s initialiser hands the
  // fixture to the read callback.
  ui::PointerData pointer_;
  ui::InputDevice& input_ = make_input();

 private:
  // Runs while the fixture is being constructed, when the base's runtime and display already
  // exist. The callback captures nothing and finds the fixture through the user data, so each read
  // picks up the current pointer_.
  ui::InputDevice& make_input() {
    ui::InputDevice& input = runtime_.create_input_device(display_);
    input.set_user_data(this);
    input.set_read_callback([](ui::InputDevice& device, ui::PointerData& data) {
      data = static_cast<AppScreen*>(device.user_data())->pointer_;
    });
    return input;
  }
};

// Joins without a trailing newline, so count is the exact number of lines.
std::string lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += i == 0 ? "line" : "\nline";
  return text;
}

TEST_F(AppScreen, SayShowsTheBubbleOverTheHead) {
  app_->say("Hallo", 3000);
  settle_and_draw();
  const UiSnapshot snap = app_->ui_snapshot();
  EXPECT_TRUE(snap.bubble_shown);
  EXPECT_FALSE(snap.bubble_below);
  EXPECT_EQ(snap.bubble_text, "Hallo");
  // The area holds inclusive corners, hence the + 1. A width in multiples of 6 keeps both halves
  // of the bubble on the 3-pixel grid.
  const int32_t width = snap.bubble_area[2] - snap.bubble_area[0] + 1;
  EXPECT_EQ(width % (2 * kS), 0);
  // The frame's bottom, above the tail's 3s, sits at char_y + 31s.
  EXPECT_EQ(snap.bubble_area[3] + 1 - 3 * kS, 140 + 31 * kS);
  // The left edge shares the character's pixel grid; for a multiple of 3 the remainder is zero on
  // either side of 129.
  EXPECT_EQ((snap.bubble_area[0] - 129) % kS, 0);
  // The end counts from say(), which ran 200 ms before the settled frame.
  EXPECT_EQ(app_->bubble_until(), sim::millis() - 200 + 3000);

  // 200 + 2800 ms is exactly the 3000 asked for, so the bubble must be gone at its end time and
  // not one tick later.
  step(2800);
  const UiSnapshot gone = app_->ui_snapshot();
  EXPECT_FALSE(gone.bubble_shown);
  EXPECT_EQ(gone.bubble_text, "");
  EXPECT_EQ(gone.bubble_area, (std::array<int32_t, 4>{}));
}

TEST_F(AppScreen, NearTheTopTheBubbleGoesBelow) {
  // Going from 0 to 200 in the second value takes away the room over the head, where the frame
  // would have to end at 140 + 93 = 233.
  app_->set_bubble_anchor(0, 200, 450, 600);
  app_->say("Hallo", 3000);
  settle_and_draw();
  UiSnapshot snap = app_->ui_snapshot();
  EXPECT_TRUE(snap.bubble_below);
  EXPECT_EQ(snap.bubble_area[1], 140 + 83 * kS - 3 * kS);  // the tail's room over the frame

  // Room above again: the shown bubble moves back over the head at once.
  app_->set_bubble_anchor(0, 0, 450, 600);
  snap = app_->ui_snapshot();
  EXPECT_FALSE(snap.bubble_below);
  EXPECT_EQ(snap.bubble_area[3] + 1 - 3 * kS, 140 + 31 * kS);
}

TEST_F(AppScreen, NineLinesEndInDots) {
  app_->say(lines(9).c_str(), 3000);
  const std::string shown = app_->ui_snapshot().bubble_text;
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  // Only the displayed text is cut; the app keeps all nine lines. Eight lines still fit unchanged,
  // as the next call shows.
  EXPECT_EQ(app_->bubble_text(), lines(9));

  app_->say(lines(8).c_str(), 3000);
  EXPECT_EQ(app_->ui_snapshot().bubble_text, lines(8));
}

// The drawn frame: outline and fill where the pixel frame puts them, a
// transparent notch in each corner, the tail under the frame.
TEST_F(AppScreen, TheBubbleIsDrawnAsAPixelFrame) {
  app_->say("Hallo", 3000);
  settle_and_draw();
  // Copies the array, so the four names do not depend on the snapshot living on.
  const auto [x1, y1, x2, y2] = app_->ui_snapshot().bubble_area;
  const int32_t frame_bottom = y2 - 3 * kS;  // last row of the frame
  for (auto [x, y] : {std::pair{x1, y1}, {x2, y1}, {x1, frame_bottom}, {x2, frame_bottom}}) {
    EXPECT_EQ(pixel(x, y) >> 24, 0u) << x << "," << y;
  }
  // One scale step along the edge is outline already, so the notch is a single 3-pixel square. One
  // step in both directions is fill, so the outline is 3 pixels thick too.
  EXPECT_EQ(pixel(x1 + kS, y1), 0xFF000000 | kOutline);
  EXPECT_EQ(pixel(x1, y1 + kS), 0xFF000000 | kOutline);
  EXPECT_EQ(pixel(x2, (y1 + frame_bottom) / 2), 0xFF000000 | kOutline);
  EXPECT_EQ(pixel(x1 + kS, y1 + kS), 0xFF000000 | kFill);
  EXPECT_EQ(pixel(x2 - kS, frame_bottom - kS), 0xFF000000 | kFill);

  const BubbleText text = measure_bubble_text(ui::kFontText29, "Hallo", kS);
  // Repeats the layout with the default canvas to get tail_x, which is measured from the bubble's
  // left edge.
  const BubbleLayout place = layout_bubble({kS, 129, 140, {0, 0, 450, 600}}, text, false);
  const int32_t tail = x1 + place.tail_x;
  EXPECT_EQ(pixel(tail + kS, frame_bottom), 0xFF000000 | kFill);  // the tail opens the edge
  EXPECT_EQ(pixel(tail, frame_bottom + 1), 0xFF000000 | kOutline);
  EXPECT_EQ(pixel(tail + 2 * kS, frame_bottom + 1 + kS), 0xFF000000 | kFill);
  EXPECT_EQ(pixel(tail + 2 * kS, y2), 0xFF000000 | kOutline);  // the tip
  EXPECT_EQ(pixel(tail + kS, y2) >> 24, 0u);

  int text_pixels = 0;
  for (int32_t y = y1; y <= frame_bottom; ++y) {
    // Counts pixels in the pure text colour. The low limit of 20 proves that text is there without
    // depending on glyph shapes.
    for (int32_t x = x1; x <= x2; ++x) text_pixels += (pixel(x, y) & 0xFFFFFF) == 0x1B1338;
  }
  EXPECT_GT(text_pixels, 20);
}

// Signs the font file lacks, in a bubble: each pixel of the text is the
// fill, the text colour or a blend of the two as its glyph's coverage says.
TEST_F(AppScreen, TheBubbleDrawsRaisedDigitsAndMicro) {
  constexpr uint32_t kText = 0x1B1338;
  const std::string said = "m\u00b3 \u00b5g \u00b2";
  const ui::Font& font = ui::kFontText29;
  app_->say(said.c_str(), 3000);
  settle_and_draw();
  const auto [x1, y1, x2, y2] = app_->ui_snapshot().bubble_area;
  const BubbleText text = measure_bubble_text(font, said, kS);
  const BubbleLayout place = layout_bubble({kS, 129, 140, {0, 0, 450, 600}}, text, false);
  // The text must be one line high and the recomputed place must match the real bubble, or the
  // comparison below would look at the wrong pixels.
  ASSERT_EQ(text.height, font.line_height);
  ASSERT_EQ(place.x, x1);
  ASSERT_EQ(place.y, y1);
  const int32_t left = x1 + (place.width - text.width) / 2;
  const int32_t top = y1 + (place.height - text.height) / 2;

  // Coverage of each pixel of the line, from the font's glyphs and advances.
  std::vector<uint8_t> coverage(static_cast<size_t>(text.width) * font.line_height, 0);
  int32_t pen = 0;
  // The header has no step because next_codepoint moves pos past the bytes it read, two of them
  // for a raised digit in UTF-8.
  for (size_t pos = 0; pos < said.size();) {
    const uint32_t cp = ui::next_codepoint(said, pos);
    const ui::Glyph* glyph = font.find(cp);
    ASSERT_NE(glyph, nullptr) << std::hex << cp;
    int32_t inked = 0;
    for (int32_t gy = 0; gy < glyph->height; ++gy) {
      for (int32_t gx = 0; gx < glyph->width; ++gx) {
        const int32_t x = pen + glyph->offset_x + gx;
        const int32_t y = glyph->top + gy;
        ASSERT_TRUE(x >= 0 && x < text.width && y >= 0 && y < font.line_height) << std::hex << cp;
        const uint8_t c = font.coverage(*glyph, gx, gy);
        coverage[static_cast<size_t>(y) * text.width + x] = c;
        // Adds one per fully covered pixel, so a glyph that is found but blank fails below. The
        // space is exempt, as it has no ink.
        inked += c == 255;
      }
    }
    if (cp != ' ') {
      EXPECT_GT(inked, 0) << std::hex << cp;
    }
    pen += glyph->advance;
  }
  // The advances have to add up to the measured width, or glyph positions here and in the bubble
  // would drift apart.
  ASSERT_EQ(pen, text.width);

  for (int32_t y = 0; y < font.line_height; ++y) {
    for (int32_t x = 0; x < text.width; ++x) {
      const uint32_t rgb = pixel(left + x, top + y) & 0xFFFFFF;
      const uint8_t c = coverage[static_cast<size_t>(y) * text.width + x];
      if (c == 0) {
        EXPECT_EQ(rgb, kFill) << x << "," << y;
      } else if (c == 255) {
        EXPECT_EQ(rgb, kText) << x << "," << y;
      } else {
        // Partly covered pixels need only differ from both pure colours, which leaves the rounding
        // of the blend open.
        EXPECT_TRUE(rgb != kFill && rgb != kText) << x << "," << y;
      }
    }
  }
}

TEST_F(AppScreen, BubbleSlidesInOnlyWhenNew) {
  app_->say("Hallo", 3000);
  draw();
  EXPECT_EQ(runtime_.animation_count(), 1u);
  settle_and_draw();
  EXPECT_EQ(runtime_.animation_count(), 0u);
  const auto first = app_->ui_snapshot().bubble_area;
  app_->say("Hallo again", 3000);
  // New text in a bubble already shown starts no slide. Its bottom stays put, because over the
  // head that is the fixed edge.
  EXPECT_EQ(runtime_.animation_count(), 0u);
  EXPECT_EQ(app_->ui_snapshot().bubble_area[3], first[3]);
}

TEST_F(AppScreen, AClickOnTheBubbleEndsIt) {
  // Long enough that the bubble cannot have run out in the 250 ms that pass before the checks.
  app_->say("Hallo", 10000);
  settle_and_draw();
  const auto area = app_->ui_snapshot().bubble_area;
  click((area[0] + area[2]) / 2, area[1] + 2 * kS);
  // The click alone does not remove the bubble; the next tick does.
  EXPECT_TRUE(app_->bubble_shown());
  tick();
  EXPECT_FALSE(app_->bubble_shown());
}

TEST_F(AppScreen, ClicksOnTheCharacterAreTapsAndALongPressIsAStroke) {
  draw();
  const int32_t x = 129 + 32 * kS;
  const int32_t y = 140 + 60 * kS;
  click(x, y);
  advance(200);
  click(x, y);
  EXPECT_EQ(app_->journal().today.count(JournalCounter::Taps), 2);
  // Held for 500 ms instead of 50. The tap count staying at 2 shows that the release adds no tap.
  click(x, y, 500);
  EXPECT_EQ(app_->journal().today.count(JournalCounter::Strokes), 1);
  EXPECT_EQ(app_->journal().today.count(JournalCounter::Taps), 2);
}

TEST_F(AppScreen, RebuildHidesTheBubble) {
  app_->say("Hallo", 3000);
  // The rebuild happens within apply_settings, so neither a tick nor passing time is needed before
  // the check.
  set_language("de");
  EXPECT_FALSE(app_->ui_snapshot().bubble_shown);
}

TEST_F(AppScreen, OnlyTheHomePageExists) {
  app_->show_page(1);
  EXPECT_EQ(app_->current_page(), 0);
  app_->show_page(0);
  EXPECT_EQ(app_->current_page(), 0);
  EXPECT_FALSE(app_->view().suspended());
}

// The badge follows the real timer as the clock steps.
TEST_F(AppScreen, BadgeCountsDownInBothLanguages) {
  struct Case {
    const char* language;
    const char* texts[4];
  };
  const Case cases[] = {
      {"en", {"5:00", "4:59", "25:00 work", "25:00 paused"}},
      {"de", {"5:00", "4:59", "25:00 Arbeit", "25:00 hält"}},
  };
  for (const Case& c : cases) {
    set_language(c.language);
    TimerService& timer = app_->timer();
    tick();
    EXPECT_FALSE(app_->ui_snapshot().badge_shown);

    // The first language leaves the timer after a Pomodoro run. The plain 5:00 expected here shows
    // that the mode does not carry over into the second.
    timer.set_timer(300000, sim::millis());
    timer.resume(sim::millis());
    tick();
    EXPECT_EQ(app_->ui_snapshot().badge_text, c.texts[0]);
    // Seconds are rounded up: with 299001 ms left the badge still reads 5:00, and one more
    // millisecond makes it 299000 and 4:59.
    step(999);
    EXPECT_EQ(app_->ui_snapshot().badge_text, c.texts[0]);
    step(1);
    EXPECT_EQ(app_->ui_snapshot().badge_text, c.texts[1]);

    timer.set_mode(TimerMode::Pomodoro, sim::millis());
    timer.resume(sim::millis());
    tick();
    EXPECT_EQ(app_->ui_snapshot().badge_text, c.texts[2]);
    step(400);
    timer.pause(sim::millis());
    tick();
    EXPECT_EQ(app_->ui_snapshot().badge_text, c.texts[3]) << "25:00 rounds the 24:59.6 left up";

    // Also clears the badge for the next language, whose first check expects none.
    timer.reset(sim::millis());
    tick();
    EXPECT_FALSE(app_->ui_snapshot().badge_shown);
  }
}

TEST_F(AppScreen, BadgeStacksUnderTheFeetOnThePixelGrid) {
  app_->timer().set_timer(300000, sim::millis());
  app_->timer().resume(sim::millis());
  tick();
  draw();
  // Stacked upwards from char_y + 92s, centred on the character.
  bool found = false;
  for (int32_t y = 140 + 92 * kS - 1; y > 140 + 60 * kS && !found; --y) {
    // A hit in any row from 415 up to 321 of the centre column will do, which leaves the badge's
    // height open.
    found = pixel(129 + 32 * kS, y) == (0xFF000000 | 0x22265A);
  }
  EXPECT_TRUE(found);
}

TEST_F(AppScreen, FocusPanelTakesTheBadgesPlace) {
  app_->timer().set_timer(300000, sim::millis());
  app_->timer().resume(sim::millis());
  App::Steps::set_focus(*app_, true, "Meeting");
  tick();
  UiSnapshot snap = app_->ui_snapshot();
  EXPECT_TRUE(snap.focus_shown);
  EXPECT_EQ(snap.focus_text, "Meeting");
  EXPECT_FALSE(snap.badge_shown);

  App::Steps::set_focus(*app_, false, nullptr);
  // No time has passed since the timer started, so the badge comes back with the full 5:00.
  tick();
  snap = app_->ui_snapshot();
  EXPECT_FALSE(snap.focus_shown);
  EXPECT_EQ(snap.badge_text, "5:00");
}

// A bubble under the character takes the overlay's room: the badge hides
// and comes back on the first tick after the bubble.
TEST_F(AppScreen, BubbleBelowHidesTheOverlay) {
  app_->timer().set_timer(300000, sim::millis());
  app_->timer().resume(sim::millis());
  tick();
  ASSERT_TRUE(app_->ui_snapshot().badge_shown);
  app_->set_bubble_anchor(0, 200, 450, 600);
  app_->say("Hallo", 1000);
  tick();
  EXPECT_FALSE(app_->ui_snapshot().badge_shown);
  // The same tick ends the bubble and brings the badge back, so the badge has to be decided after
  // the bubble's end.
  step(1000);
  EXPECT_FALSE(app_->ui_snapshot().bubble_shown);
  EXPECT_TRUE(app_->ui_snapshot().badge_shown);
}

}  // namespace
}  // namespace vormelind
