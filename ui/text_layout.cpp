/*
 * Wraps text with greedy line breaking and measures the result. next_text_line cuts one line from
 * a byte offset and gives the offset where the next begins; text_size follows those offsets until
 * is_last_line and sums up the lines. dotted_line_end works on a line cut this way and shortens it
 * to leave room for the dots.
 */
#include "ui/text_layout.h"

#include <algorithm>

#include "ui/font.h"

namespace ui {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

size_t skip_spaces(std::string_view text, size_t pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  return pos;
}

}  // namespace

TextLine next_text_line(const Font& font, std::string_view text, size_t begin,
                        int32_t max_width) {
  int32_t width = 0;
  size_t pos = begin;
  size_t break_end = kNone;
  int32_t break_width = 0;
  // Set inside a run of spaces, so that only the first one records a break and break_width leaves
  // the whole run out.
  bool after_space = false;
  while (pos < text.size()) {
    if (text[pos] == '\n') return {begin, pos, pos + 1, width, true};
    const size_t start = pos;
    const uint32_t cp = next_codepoint(text, pos);
    const int32_t advance = font.advance(cp);
    if (cp == ' ') {
      if (width + advance > max_width) return {begin, start, skip_spaces(text, start), width};
      if (!after_space) {
        break_end = start;
        break_width = width;
      }
      after_space = true;
      width += advance;
      continue;
    }
    after_space = false;
    // The first character is taken even when it is too wide; otherwise next would stay at begin
    // and text_size would never end.
    if (width + advance > max_width && start > begin) {
      if (break_end != kNone) return {begin, break_end, skip_spaces(text, break_end), break_width};
      return {begin, start, start, width};
    }
    width += advance;
    if (cp == '-') {
      break_end = pos;
      break_width = width;
    }
  }
  return {begin, text.size(), text.size(), width};
}

bool is_last_line(const TextLine& line, std::string_view text) {
  // Text ending in "\n" has one more, empty line: "a\n" counts as two lines.
  return line.next >= text.size() && !line.newline;
}

int32_t text_width(const Font& font, std::string_view text) {
  int32_t width = 0;
  for (size_t pos = 0; pos < text.size();) width += font.advance(next_codepoint(text, pos));
  return width;
}

TextSize text_size(const Font& font, std::string_view text, int32_t max_width) {
  TextSize size;
  size_t pos = 0;
  while (true) {
    const TextLine line = next_text_line(font, text, pos, max_width);
    size.width = std::max(size.width, line.width);
    size.height += font.line_height;
    if (is_last_line(line, text)) break;
    pos = line.next;
  }
  return size;
}

size_t dotted_line_end(const Font& font, std::string_view text, const TextLine& line,
                       int32_t max_width) {
  // May be negative; then nothing fits and only the dots remain.
  const int32_t room = max_width - text_width(font, kTextDots);
  int32_t width = 0;
  size_t pos = line.begin;
  size_t end = line.begin;
  while (pos < line.end) {
    width += font.advance(next_codepoint(text, pos));
    if (width > room) break;
    end = pos;
  }
  // Spaces before the dots look like a gap; leave them out.
  while (end > line.begin && text[end - 1] == ' ') --end;
  return end;
}

}  // namespace ui
