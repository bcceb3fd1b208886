/*
 * Draws one entity's state either as a large number with its unit or as a text. An update passes
 * two gates: the service's revision must have moved, then the key of the freshly built content
 * must differ from the last one drawn. An empty value picks the text branch, where a status
 * message takes precedence over the state's own word. Numbers are laid out by hand: the labels get
 * their texts first, then their widths are read to place the parts side by side.
 */
#include "widgets/ha_value_widget.h"

#include <string>

#include "home_assistant/home_assistant_source.h"
#include "ui/fonts.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/object.h"
#include "widgets/ha_icon.h"
#include "widgets/ha_tile_content.h"
#include "widgets/ha_tile_widget.h"
#include "widgets/tile_kit.h"

namespace vormelind {
namespace {

constexpr int32_t kPageWidth = 320;
constexpr int32_t kSmallLeftPx = 80;
constexpr int32_t kSmallNumberTopPx = 38;
constexpr int32_t kFullNumberTopPx = 218;
constexpr int32_t kCardBorderPx = 4;
constexpr int32_t kCardWordTopPx = 240;
constexpr int32_t kCardMessageTopPx = 228;

class HaValueWidget final : public HaTileWidget {
 public:
  void update(uint32_t) override {
    if (!take_revision()) return;
    const HaTileContent content = build_ha_tile(tile_, service_of());
    // The revision can move without changing what this tile shows; the key then saves the redraw.
    // drawn_ lets the first pass through whatever the key is.
    if (drawn_ && content.key == last_key_) return;
    last_key_ = content.key;
    drawn_ = true;
    draw_ha_icon(icon_, content.icon, content.active);
    if (tile_.full) {
      draw_full(content);
    } else {
      draw_small(content);
    }
  }

 private:
  void build_small() override {
    const WidgetTheme& theme = context_.theme;
    set_tile_panel(*root_, theme);
    make_ha_icon_view(icon_, *root_, 4)->align(ui::Align::LeftMid, 8, 0);
    title_ = one_line(theme.dim, 6);
    create_value_view(number_, *root_, ui::kFontDigits30, 3, theme.text, theme.dim);
    message_ = one_line(theme.text, 40);
  }

  ui::Label* one_line(uint32_t colour, int32_t y) {
    ui::Label* l = tile_label(*root_, &ui::kFontText29, colour);
    l->set_long_mode(ui::LongMode::Dots);
    // One line high and 196 px wide, so a long name or message ends in dots instead of wrapping
    // over the number.
    l->set_size(196, ui::kFontText29.line_height);
    l->set_pos(kSmallLeftPx, y);
    return l;
  }

  void build_full() override {
    const WidgetTheme& theme = context_.theme;
    title_ = tile_label(*root_, &ui::kFontText29, theme.accent);
    title_->set_width(300);
    title_->set_text_align(ui::TextAlign::Center);
    title_->align(ui::Align::TopMid, 0, 24);
    make_ha_icon_view(icon_, *root_, 7)->align(ui::Align::TopMid, 0, 84);
    create_value_view(number_, *root_, ui::kFontDigits60, 6, theme.text, theme.dim);
    // The card holds message_ as its child, so hiding the card in draw_full hides the text too.
    card_ = tile_object(*root_);
    card_->set_bg_color(theme.panel);
    card_->set_bg_opa(ui::kOpaCover);
    card_->set_padding(22, 22, 10, 10);
    card_->set_border_color(theme.accent);
    card_->set_border_width(kCardBorderPx);
    message_ = tile_label(*card_, &ui::kFontText29, theme.text);
    message_->set_max_width(260);
    message_->set_text_align(ui::TextAlign::Center);
    caption_ = tile_label(*root_, &ui::kFontText29, theme.dim);
    caption_->set_width(300);
    caption_->set_text_align(ui::TextAlign::Center);
    caption_->align(ui::Align::TopMid, 0, 352);
  }

  void draw_small(const HaTileContent& content) {
    title_->set_text(content.name);
    if (content.value.empty()) {
      show_value_view(number_, false);
      set_shown(*message_, true);
      message_->set_text(content.message != nullptr ? content.message : content.state_text);
      // A status message is dimmed, while a real state word gets the normal text colour.
      message_->set_text_color(content.message != nullptr ? context_.theme.dim
                                                          : context_.theme.text);
      return;
    }
    set_shown(*message_, false);
    fill_number(content);
    place_number(kSmallLeftPx, kSmallNumberTopPx);
  }

  void draw_full(const HaTileContent& content) {
    title_->set_text(content.name.empty() ? "Home Assistant" : content.name);
    caption_->set_text(content.caption);
    if (content.value.empty()) {
      show_value_view(number_, false);
      set_shown(*card_, true);
      const bool word = content.message == nullptr;
      message_->set_text(word ? content.state_text : content.message);
      // Only a state word gets the framed look; a status message loses the border and starts 12 px
      // higher. Both values are set each time because the card is reused between the two.
      card_->set_border_width(word ? kCardBorderPx : 0);
      card_->align(ui::Align::TopMid, 0, word ? kCardWordTopPx : kCardMessageTopPx);
      return;
    }
    set_shown(*card_, false);
    fill_number(content);
    // The sum must mirror the steps in place_number, or the number sits off centre. With widths of
    // 60, 30 and 40 for whole part, fraction and unit and a comma_unit of 6, it is 60 + 42 + 52 =
    // 154, so x becomes (320 - 154) / 2 = 83.
    int32_t total = number_.whole_label->width();
    if (number_.split) total += number_.fraction_label->width() + 2 * number_.comma_unit;
    if (!number_.unit_label->text().empty()) {
      total += number_.unit_label->width() + 2 * number_.comma_unit;
    }
    place_number((kPageWidth - total) / 2, kFullNumberTopPx);
  }

  void fill_number(const HaTileContent& content) {
    // Show and fill come before any placing, since place_number reads the widths these texts
    // produce.
    show_value_view(number_, true);
    show_value_text(number_, content.value, content.unit, tile_.german);
  }

  // The unit's and the comma's places follow from the digits' base line.
  void place_number(int32_t x, int32_t top) {
    const int32_t gap = number_.comma_unit;
    // The font's base_line counts up from the bottom of the line, hence the subtraction to get the
    // y of the digits' base line.
    const int32_t base_line = top + number_.font->line_height - number_.font->base_line;
    number_.whole_label->set_pos(x, top);
    x += number_.whole_label->width();
    if (number_.split) {
      number_.comma_block->set_pos(x + gap / 2, base_line - gap);
      // Two gaps are reserved for the comma, which starts half a gap after the whole part.
      x += 2 * gap;
      number_.fraction_label->set_pos(x, top);
      x += number_.fraction_label->width();
    }
    // Distance from the top of the unit's label to its own base line; subtracting it puts the
    // smaller unit on the same base line as the digits.
    const int32_t unit_drop = ui::kFontText29.line_height - ui::kFontText29.base_line;
    number_.unit_label->set_pos(x + 2 * gap, base_line - unit_drop);
  }

  ui::Label* title_ = nullptr;
  ui::Label* message_ = nullptr;
  ui::Object* card_ = nullptr;
  ui::Label* caption_ = nullptr;
  HaValueView number_;
};

}  // namespace

Widget* make_ha_value_widget() { return new HaValueWidget(); }

}  // namespace vormelind
