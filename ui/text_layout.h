#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ui {

struct Font;

constexpr int32_t kNoWidthLimit = 0x7FFFFFFF;

// One line of wrapped text: the bytes [begin, end) are shown, the next line
// starts at next. Lines break at "\n", before a space (the spaces where a
// line breaks are not shown) or after a "-"; a word longer than the limit
// breaks between characters.
struct TextLine {
  size_t begin = 0;
  size_t end = 0;
  size_t next = 0;
  int32_t width = 0;
  bool newline = false;  // ended by "\n"
};

struct TextSize {
  int32_t width = 0;
  int32_t height = 0;
};

TextLine next_text_line(const Font& font, std::string_view text, size_t begin,
                        int32_t max_width);

// Whether a line is the last of the text.
bool is_last_line(const TextLine& line, std::string_view text);

// Width of a run of text on one line.
int32_t text_width(const Font& font, std::string_view text);

// Size of the text wrapped at max_width: the widest line, and the number of
// lines times the line height. Empty text is one empty line.
TextSize text_size(const Font& font, std::string_view text, int32_t max_width = kNoWidthLimit);

// The dots that end a cut text.
inline constexpr std::string_view kTextDots = "...";

// The end of the part of a line that fits into max_width together with the
// dots.
size_t dotted_line_end(const Font& font, std::string_view text, const TextLine& line,
                       int32_t max_width);

}  // namespace ui
