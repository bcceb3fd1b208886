#include "widgets/calendar_widget.h"

#include <gtest/gtest.h>

#include <utility>

#include "fake_calendar.h"
#include "tile_fixture.h"
#include "ui/image.h"

namespace {

using vormelind::CalendarStatus;
using vormelind::WidgetSize;

class CalendarWidgetTest : public TileFixture {
 public:
  CalendarWidgetTest() {
    sources_.calendar = &calendar_;
    calendar_.set_clock(10, 0);
  }

  // An object's top left relative to the tile.
  using Pos = std::pair<int32_t, int32_t>;
  Pos at(const ui::Object& o) const {
    return {o.coords().x1 - slot_->coords().x1, o.coords().y1 - slot_->coords().y1};
  }

  FakeCalendar calendar_;
};

TEST_F(CalendarWidgetTest, SmallTileShowsTheNextAppointmentAndFollowsTheClock) {
  calendar_.add_timed("Review", 0, 10, 25, 30);
  build(vormelind::make_calendar_widget(), WidgetSize::Small);
  EXPECT_EQ(shown_texts(), (std::vector<std::string>{"10:25 · in 25 min", "Review"}));
  EXPECT_EQ(label_with("Review")->text_color(), context_.theme.text);
  EXPECT_EQ(at(*label_with("Review")), (Pos{80, 40}));

  // The clock moves without new data: seen within the second, then after it.
  calendar_.set_clock(10, 5);
  tile_->update(999);
  EXPECT_TRUE(shows("10:25 · in 25 min"));
  tile_->update(1000);
  EXPECT_TRUE(shows("10:25 · in 20 min"));
  // New data shows at once.
  calendar_.publish(CalendarStatus::Error);
  tile_->update(1001);
  EXPECT_EQ(shown_texts(), (std::vector<std::string>{"Calendar", "Calendar unreachable"}));
  EXPECT_EQ(label_with("Calendar unreachable")->text_color(), context_.theme.dim);
}

TEST_F(CalendarWidgetTest, SmallIconDimsWithoutAppointment) {
  build(vormelind::make_calendar_widget(), WidgetSize::Small);
  const ui::Image* icon = nullptr;
  for (size_t i = 0; i < slot_->child(0)->child_count(); ++i) {
    if (auto* image = dynamic_cast<const ui::Image*>(slot_->child(0)->child(i))) icon = image;
  }
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(at(*icon), (Pos{8, (kSmallHeight - 64) / 2}));
  EXPECT_EQ(icon->width(), 64);
  // The header cell (2, 4) as the top left pixel of its 4 x 4 block.
  const auto header_pixel = [this] {
    display_.refresh_now();
    return pixel(slot_->coords().x1 + 8 + 2 * 4, slot_->coords().y1 + 8 + 4 * 4);
  };
  const uint32_t dark = header_pixel();
  calendar_.add_timed("Review", 0, 11, 0, 30);
  tile_->update(0);
  const uint32_t lit = header_pixel();
  EXPECT_NE(dark, lit);
  EXPECT_EQ(lit & 0xffffff, ui::color_from_rgb565(0xfb4b));
}

TEST_F(CalendarWidgetTest, FullAgendaPlacesRowsHeadingAndNote) {
  for (int i = 0; i < 8; ++i) calendar_.add_timed("Today " + std::to_string(i), 0, 11 + i, 0, 30);
  calendar_.add_timed("Night shift", -1, 22, 0, 13 * 60);  // till 11:00
  calendar_.add_all_day("Fair", 0, 2);
  for (int i = 0; i < 4; ++i) calendar_.add_timed("Next " + std::to_string(i), 1, 9 + i, 0, 30);
  build(vormelind::make_calendar_widget(), WidgetSize::Full);
  EXPECT_EQ(shown_texts(),
            (std::vector<std::string>{"Today", "Mon 12/13", "Fair", "till", "11:00 Night shift",
                                      "11:00", "Today 0", "12:00", "Today 1", "13:00", "Today 2",
                                      "+5 more", "Tomorrow", "Fair", "9:00", "Next 0", "+3 more",
                                      ""}));
  const vormelind::WidgetTheme& theme = context_.theme;
  // The running night shift: "till" in the accent colour, title after it.
  EXPECT_EQ(label_with("till")->text_color(), theme.accent);
  EXPECT_EQ(at(*label_with("till")), (Pos{18, 58 + 34}));
  EXPECT_EQ(at(*label_with("11:00 Night shift")), (Pos{92, 58 + 34}));
  EXPECT_EQ(label_with("11:00")->text_color(), theme.dim);
  // The all-day row: the title beside a bar.
  EXPECT_EQ(at(*label_with("Fair")), (Pos{44, 58}));
  EXPECT_EQ(label_with("+5 more")->text_color(), theme.dim);
  EXPECT_EQ(at(*label_with("+5 more")), (Pos{18, 58 + 5 * 34}));
  // The heading leaves a gap above it; the tenth row is still placed.
  EXPECT_EQ(at(*label_with("Tomorrow")), (Pos{18, 58 + 6 * 34 + 8}));
  EXPECT_EQ(label_with("Tomorrow")->text_color(), theme.accent);
  EXPECT_EQ(at(*label_with("+3 more")), (Pos{18, 58 + 9 * 34 + 8}));
}

TEST_F(CalendarWidgetTest, FullMessageReplacesTheAgenda) {
  calendar_.add_timed("Review", 0, 11, 0, 30);
  calendar_.publish(CalendarStatus::Loading);
  build(vormelind::make_calendar_widget(), WidgetSize::Full, R"({"tomorrow":false})");
  EXPECT_EQ(shown_texts(), (std::vector<std::string>{"", "", "Loading …"}));
  const ui::Label* message = label_with("Loading …");
  EXPECT_EQ(at(*message).second, 170);
  EXPECT_EQ(message->coords().x1 + message->coords().x2, 2 * slot_->coords().x1 + 319);

  calendar_.publish(CalendarStatus::Stale);
  tile_->update(0);
  EXPECT_EQ(shown_texts(),
            (std::vector<std::string>{"Today", "Mon 12/13", "11:00", "Review", "not current"}));
  EXPECT_EQ(at(*label_with("not current")).second, 418);
}

TEST_F(CalendarWidgetTest, GermanWithoutService) {
  context_.language = "de";
  sources_.calendar = nullptr;
  build(vormelind::make_calendar_widget(), WidgetSize::Small);
  EXPECT_EQ(shown_texts(), (std::vector<std::string>{"Kalender", "Kein Kalender"}));
  build(vormelind::make_calendar_widget(), WidgetSize::Full);
  EXPECT_TRUE(shows("Kein Kalender"));
}

}  // namespace
