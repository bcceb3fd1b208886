/*
 * Puts the calendar's content on screen as a small tile with an icon and two lines, or as a full
 * agenda. create builds the UI objects of one view once, and update then refills them at intervals
 * from compact_face or agenda_face. The calendar is looked up anew through the context on each
 * refresh and may be absent. Objects are never rebuilt for new data: texts, colours and positions
 * change in place, and unused agenda rows are hidden.
 */
#include "widgets/calendar_widget.h"

#include <array>
#include <string>

#include "ui/fonts.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/object.h"
#include "weather_calendar/calendar_source.h"
#include "widgets/calendar_content.h"
#include "widgets/pixel_canvas.h"
#include "widgets/tile_kit.h"

namespace vormelind {
namespace {

constexpr uint32_t kRefreshMs = 1000;
constexpr int32_t kIconScale = 4;
constexpr int32_t kLineWidthPx = 196;
// More slots than the agenda's 10 rows; place_rows hides the ones left over.
constexpr int kRowSlots = 12;
constexpr int32_t kFirstRowY = 58;
// Rows start above this line. The tenth row of a list with one heading is at 58 + 9 * 34 + 8 = 372
// and is still shown; an eleventh would start beyond it.
constexpr int32_t kRowsEndY = 383;
constexpr int32_t kRowStepPx = 34;
constexpr int32_t kHeadingGapPx = 8;

// A label in the tiles' text font, empty at first.
ui::Label* make_tile_label(ui::Object& parent, uint32_t colour) {
  ui::Label* label = tile_label(parent, &ui::kFontText29, colour);
  label->add_flag(ui::ObjectFlag::GestureBubble);
  return label;
}

// The refresh comes every second with mostly unchanged values, so these helpers call a setter only
// when there is something new.
void set_text_color_if_changed(ui::Label& label, uint32_t colour) {
  if (label.text_color() != colour) label.set_text_color(colour);
}

void set_text_if_changed(ui::Label& label, const std::string& text) {
  if (label.text() != text) label.set_text(text);
}

void set_shown(ui::Object& o, bool shown) {
  if (shown) {
    o.remove_flag(ui::ObjectFlag::Hidden);
  } else {
    o.add_flag(ui::ObjectFlag::Hidden);
  }
}

// A line of the text font high, cut with dots.
void make_one_line(ui::Label& label, int32_t width) {
  label.set_long_mode(ui::LongMode::Dots);
  label.set_size(width, ui::kFontText29.line_height);
}

// The objects for one agenda row. A slot is not tied to a kind of row: the same one can show an
// appointment now and a heading after the next refresh, so place_rows sets all that differs
// between kinds.
struct RowSlot {
  ui::Label* time = nullptr;
  ui::Object* bar = nullptr;
  ui::Label* title = nullptr;
};

class CalendarWidget final : public Widget {
 public:
  // Runs for both views, although only the small one makes the canvas; for the full one canvas_ is
  // still as default-constructed.
  ~CalendarWidget() override { free_pixel_canvas(canvas_); }

  void create(ui::Object& parent, WidgetSize size, const WidgetContext& context,
              const char* settings_json) override {
    // The members set from here on are read by the build functions and the first update, so they
    // must come first.
    context_ = context;
    full_ = size == WidgetSize::Full;
    german_ = !is_english(context_);
    tomorrow_ = parse_calendar_tomorrow(settings_json);
    root_ = tile_root(parent);
    if (full_) {
      build_agenda();
    } else {
      build_compact();
    }
    drawn_ = false;
    // Fills the tile at once instead of leaving it empty until the first regular update. drawn_ is
    // false here, so the time check cannot skip this call.
    update(0);
  }

  // At least once a second, so that relative times and "now" marks follow
  // the clock, and at once when the calendar publishes new data.
  void update(uint32_t now_ms) override {
    const CalendarSource* calendar = source();
    const uint32_t counter = calendar != nullptr ? calendar->revision() : 0;
    // The unsigned difference stays right when the millisecond counter wraps: from 4294967000 to
    // 704 is 1000. A changed revision or a first draw passes without waiting.
    if (drawn_ && counter == last_counter_ && now_ms - last_refresh_ms_ < kRefreshMs) return;
    drawn_ = true;
    last_counter_ = counter;
    last_refresh_ms_ = now_ms;
    if (full_) {
      render_agenda(calendar);
    } else {
      render_compact(calendar);
    }
  }

 private:
  const CalendarSource* source() const {
    return context_.sources != nullptr ? context_.sources->calendar : nullptr;
  }

  // --- small view
  void build_compact() {
    const WidgetTheme& theme = context_.theme;
    set_tile_panel(*root_, theme);
    // 16 cells at scale 4 make 64, which from offset 8 ends at 72, just left of the lines at x 80.
    make_pixel_canvas(canvas_, *root_, kCalendarIconCells, kIconScale)
        ->align(ui::Align::LeftMid, 8, 0);
    line1_ = make_tile_label(*root_, theme.dim);
    make_one_line(*line1_, kLineWidthPx);
    line1_->set_pos(80, 6);
    line2_ = make_tile_label(*root_, theme.text);
    make_one_line(*line2_, kLineWidthPx);
    line2_->set_pos(80, 40);
  }

  void render_compact(const CalendarSource* calendar) {
    const CompactFace face = compact_face(calendar, german_);
    // The icon depends on lit alone, so it is repainted only when that flips. icon_drawn_ forces
    // the first painting, whatever icon_lit_ starts as.
    if (!icon_drawn_ || face.lit != icon_lit_) {
      icon_drawn_ = true;
      icon_lit_ = face.lit;
      const auto cells = calendar_icon_pixels(face.lit);
      paint_pixel_canvas(canvas_, cells.data());
    }
    set_text_if_changed(*line1_, face.line1);
    set_text_if_changed(*line2_, face.line2);
    set_text_color_if_changed(*line2_, face.dim_line2 ? context_.theme.dim : context_.theme.text);
  }

  // --- full view
  void build_agenda() {
    const WidgetTheme& theme = context_.theme;
    header_ = make_tile_label(*root_, theme.accent);
    header_->set_pos(18, 18);
    date_ = make_tile_label(*root_, theme.dim);
    date_->set_width(150);
    date_->set_text_align(ui::TextAlign::Right);
    date_->set_pos(152, 18);
    // All slots are made up front and stay hidden until place_rows gives them a row.
    for (RowSlot& slot : slots_) {
      slot.time = make_tile_label(*root_, theme.dim);
      slot.bar = tile_block(*root_, 0, 0, 10, 22, theme.accent);
      slot.title = make_tile_label(*root_, theme.text);
      make_one_line(*slot.title, 214);
      // The casts give the braced list a single element type, which the loop needs because bar is
      // an Object and the other two are Labels.
      for (ui::Object* o : {static_cast<ui::Object*>(slot.time), slot.bar,
                            static_cast<ui::Object*>(slot.title)}) {
        o->add_flag(ui::ObjectFlag::Hidden);
      }
    }
    footer_ = centred_label(418);
    message_ = centred_label(170);
    message_->add_flag(ui::ObjectFlag::Hidden);
  }

  ui::Label* centred_label(int32_t y) {
    ui::Label* label = make_tile_label(*root_, context_.theme.dim);
    label->set_width(300);
    label->set_text_align(ui::TextAlign::Center);
    label->align(ui::Align::TopMid, 0, y);
    return label;
  }

  void render_agenda(const CalendarSource* calendar) {
    const AgendaFace face = agenda_face(calendar, german_, tomorrow_);
    std::string key = agenda_key(face);
    // Most refreshes end here, as the texts rarely change from one second to the next. The first
    // one always goes on: the key contains separators even for empty texts and so never equals the
    // empty last_key_.
    if (key == last_key_) return;
    last_key_ = std::move(key);
    set_text_if_changed(*header_, face.header);
    set_text_if_changed(*date_, face.date);
    set_text_if_changed(*footer_, face.footer);
    set_text_if_changed(*message_, face.message);
    set_shown(*message_, !face.message.empty());
    // Message and header exclude each other. The date, footer and rows need no such switch, since
    // agenda_face leaves them empty along with a message.
    set_shown(*header_, face.message.empty());
    place_rows(face);
  }

  // Walks slots and rows in step, moving y down by a fixed amount per row. Rows that find no slot
  // or start too low are not drawn.
  void place_rows(const AgendaFace& face) {
    const WidgetTheme& theme = context_.theme;
    size_t next = 0;
    int32_t y = kFirstRowY;
    for (RowSlot& slot : slots_) {
      // Once true it stays true, as next and y never go back, so all remaining slots are hidden.
      if (next == face.rows.size() || y >= kRowsEndY) {
        set_shown(*slot.time, false);
        set_shown(*slot.bar, false);
        set_shown(*slot.title, false);
        continue;
      }
      const AgendaRow& row = face.rows[next++];
      // Added before placing, so the gap lies above the heading and also shifts the rows after it.
      if (row.kind == AgendaRowKind::Heading) y += kHeadingGapPx;
      set_text_if_changed(*slot.title, row.title);
      set_shown(*slot.title, true);
      if (row.kind != AgendaRowKind::Appointment) {
        set_shown(*slot.time, false);
        set_shown(*slot.bar, false);
        // No time or bar stands in front, so the title starts at the left edge and takes the full
        // width of 284.
        place_title(slot, 18, y, 284);
        set_text_color_if_changed(
            *slot.title, row.kind == AgendaRowKind::Heading ? theme.accent : theme.dim);
      } else if (row.all_day) {
        set_shown(*slot.time, false);
        set_shown(*slot.bar, true);
        slot.bar->set_pos(22, y + 5);
        // Starts right of the bar, which covers 22 to 32, and ends at 44 + 262 = 306, the same
        // right edge as a timed title at 92 + 214.
        place_title(slot, 44, y, 262);
        set_text_color_if_changed(*slot.title, theme.text);
      } else {
        set_shown(*slot.bar, false);
        set_shown(*slot.time, true);
        set_text_if_changed(*slot.time, row.time);
        slot.time->set_pos(18, y);
        set_text_color_if_changed(*slot.time, row.now ? theme.accent : theme.dim);
        place_title(slot, 92, y, 214);
        set_text_color_if_changed(*slot.title, theme.text);
      }
      y += kRowStepPx;
    }
  }

  // The width is set along with the position because a slot may have held another kind of row,
  // with a wider or narrower title, before.
  static void place_title(RowSlot& slot, int32_t x, int32_t y, int32_t width) {
    slot.title->set_pos(x, y);
    slot.title->set_width(width);
  }

  bool full_ = false;
  bool german_ = true;
  bool tomorrow_ = true;
  ui::Object* root_ = nullptr;

  PixelCanvas canvas_;
  bool icon_drawn_ = false;
  bool icon_lit_ = true;
  ui::Label* line1_ = nullptr;
  ui::Label* line2_ = nullptr;

  ui::Label* header_ = nullptr;
  ui::Label* date_ = nullptr;
  std::array<RowSlot, kRowSlots> slots_{};
  ui::Label* footer_ = nullptr;
  ui::Label* message_ = nullptr;
  std::string last_key_;

  bool drawn_ = false;
  uint32_t last_counter_ = 0;
  uint32_t last_refresh_ms_ = 0;
};

}  // namespace

// The caller owns the returned widget and must call create before update, since the UI pointers
// are null until then.
Widget* make_calendar_widget() { return new CalendarWidget(); }

}  // namespace vormelind
