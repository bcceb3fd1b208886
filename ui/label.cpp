/*
 * Measures and draws text in lines. Drawing walks the text with next_text_line, places a line in
 * the content area by the alignment and hands its glyphs to the context one by one. In Dots mode
 * the last line that fits is cut and ends in dots if more text follows.
 */
#include "ui/label.h"

#include <algorithm>

#include "ui/draw_context.h"
#include "ui/font.h"
#include "ui/text_layout.h"

namespace ui {
namespace {

// Draws the bytes [begin, end) from the pen position; returns the pen's end.
int32_t draw_run(DrawContext& ctx, const Font& font, std::string_view text, size_t begin,
                 size_t end, int32_t x, int32_t y, Color color, Opa opa, const Area& clip) {
  for (size_t pos = begin; pos < end;) {
    const Glyph* glyph = font.find(next_codepoint(text, pos));
    // A character without a glyph is left out and doesn't move the pen.
    if (glyph == nullptr) continue;
    ctx.glyph(font, *glyph, x + glyph->offset_x, y + glyph->top, color, opa, clip);
    x += glyph->advance;
  }
  return x;
}

int32_t line_x(TextAlign align, const Area& content, int32_t line_width) {
  if (align == TextAlign::Center) return content.x1 + (content.width() - line_width) / 2;
  // x2 is the last pixel inside, so the right edge is x2 + 1.
  if (align == TextAlign::Right) return content.x2 + 1 - line_width;
  return content.x1;
}

}  // namespace

Label* Label::create(Object& parent) {
  return adopt(parent, std::unique_ptr<Label>(new Label(parent)));
}

Label::Label(Object& parent) : Object(parent) {
  remove_flag(ObjectFlag::Clickable);
}

void Label::set_text(std::string_view text) {
  if (text_ == text) return;
  invalidate();
  text_.assign(text);
  mark_layout_dirty();
}

void Label::set_long_mode(LongMode mode) {
  if (long_mode_ == mode) return;
  long_mode_ = mode;
  invalidate();
  mark_layout_dirty();
}

Object::Size Label::self_size(int32_t max_width) const {
  const Font* font = text_font();
  if (font == nullptr) return {};
  const TextSize size = text_size(*font, text_, max_width);
  return {size.width, size.height};
}

void Label::draw_content(DrawContext& ctx, const Area& clip, Opa opa) const {
  const Font* font = text_font();
  if (font == nullptr) return;
  const Area content = content_area();
  const Area area = content.intersect(clip);
  if (area.empty()) return;
  const Opa text = opa_mix(text_opa(), opa);
  if (text == 0) return;
  const Color color = text_color();
  const TextAlign align = text_align();
  const int32_t limit = content.width();
  const int32_t line_height = font->line_height;
  // Partial lines don't count, yet one line is kept even in a lower box: height 45 with line
  // height 19 gives 2.
  const int32_t fitting_lines = std::max(content.height() / line_height, 1);
  size_t pos = 0;
  for (int32_t index = 0;; ++index) {
    const int32_t y = content.y1 + index * line_height;
    if (y > area.y2) break;
    // Lines above the clip are laid out too, as line.next is where the following line starts.
    const TextLine line = next_text_line(*font, text_, pos, limit);
    const bool last = is_last_line(line, text_);
    if (long_mode_ == LongMode::Dots && !last && index + 1 == fitting_lines) {
      const size_t end = dotted_line_end(*font, text_, line, limit);
      // Alignment needs the width of the shortened text plus the dots, not that of the full line.
      const int32_t width = text_width(*font, std::string_view(text_).substr(line.begin, end - line.begin)) +
                            text_width(*font, kTextDots);
      const int32_t x = draw_run(ctx, *font, text_, line.begin, end, line_x(align, content, width),
                                 y, color, text, area);
      draw_run(ctx, *font, kTextDots, 0, kTextDots.size(), x, y, color, text, area);
      break;
    }
    // A line whose last row, y + line_height - 1, is above the clip is laid out but not drawn.
    if (y + line_height > area.y1)
      draw_run(ctx, *font, text_, line.begin, line.end, line_x(align, content, line.width), y,
               color, text, area);
    if (last) break;
    pos = line.next;
  }
}

}  // namespace ui
