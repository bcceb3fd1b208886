/*
 * Holds the text fonts, the measuring functions and the label object against each other. The label
 * tests measure a text, lay out or draw a label with the same font and limit, and compare its size
 * or the pixels that received ink, so most expected values follow from the font data. ink() and
 * line_has_ink() read the display buffer and see a label only after refresh(). Loops that look at
 * ink empty the screen for each font, so that the last font's label does not count. The plain TEST
 * cases need no display and go straight to the glyph tables and the line breaking.
 */
#include "ui/label.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "ui/fonts.h"
#include "ui/text_layout.h"
#include "ui_fixture.h"

namespace {

const ui::Font* const kAllFonts[] = {&ui::kFontText19, &ui::kFontText29, &ui::kFontText38};

class LabelTest : public UiFixture {
 public:
  LabelTest() : UiFixture(400, 200) {}

  // The label sizes itself to its text until a test gives it a width or a size. It stands 10
  // pixels in from the corner, so ink that leaves it to the left or above would still land on the
  // display and be seen.
  ui::Label* label(const ui::Font& font, std::string_view text) {
    ui::Label* l = ui::Label::create(display_.screen());
    l->set_text_font(&font);
    l->set_text_color(0xFFFFFF);
    l->set_text(text);
    l->set_pos(10, 10);
    return l;
  }

  // The rows and columns that received ink.
  ui::Area ink() const {
    // The default area stands for "no ink yet" and comes back unchanged if nothing was drawn.
    ui::Area box;
    for (int32_t y = 0; y < display_.height(); ++y)
      for (int32_t x = 0; x < display_.width(); ++x)
        if (alpha(x, y) != 0) box = box.join(ui::Area{x, y, x, y});
    return box;
  }
  bool line_has_ink(const ui::Area& band) const {
    for (int32_t y = band.y1; y <= band.y2; ++y)
      for (int32_t x = band.x1; x <= band.x2; ++x)
        if (alpha(x, y) != 0) return true;
    return false;
  }
};

// The whole set of each text font: every sign takes room and shows ink,
// but the spaces, which only take room, and the soft hyphen, which shows
// nothing where a line does not break.
TEST(TextFonts, HoldTheWholeSet) {
  struct Range {
    uint32_t first, last;
  };
  const Range kSet[] = {{0x20, 0x7E},     {0xA0, 0xBB},     {0xBF, 0xFF},
                        {0x2013, 0x2013}, {0x201C, 0x201C}, {0x201E, 0x201E},
                        {0x2026, 0x2026}};
  for (const ui::Font* font : kAllFonts) {
    size_t count = 0;
    for (const Range& range : kSet) {
      for (uint32_t cp = range.first; cp <= range.last; ++cp, ++count) {
        const ui::Glyph* glyph = font->find(cp);
        ASSERT_NE(glyph, nullptr) << font->name << " U+" << std::hex << cp;
        // The space, the no-break space and the soft hyphen. Of these, the soft hyphen alone has
        // no advance either.
        const bool blank = cp == 0x20 || cp == 0xA0 || cp == 0xAD;
        EXPECT_EQ(glyph->advance > 0, cp != 0xAD) << font->name << " U+" << std::hex << cp;
        EXPECT_EQ(glyph->width > 0, !blank) << font->name << " U+" << std::hex << cp;
      }
    }
    // The ranges hold 95 + 28 + 65 signs and four single ones, 192 in all. As each was found
    // above, an equal glyph_count means that the font has nothing beyond the set.
    EXPECT_EQ(count, 192u);
    EXPECT_EQ(font->glyph_count, count) << font->name;
  }
}

// The signs the font file lacks are built from its own glyphs and stand
// where those do.
TEST(TextFonts, BuiltSignsTakeTheirPlaceFromTheFontsOwn) {
  for (const ui::Font* font : kAllFonts) {
    // The first row below the ink, as top counts downwards. find() gives null for a sign outside
    // the font, so only signs of the set may be asked for here.
    const auto bottom = [font](uint32_t cp) {
      return font->find(cp)->top + font->find(cp)->height;
    };
    const ui::Glyph& plus = *font->find('+');
    // "±" is as wide as "+" and reaches lower.
    EXPECT_EQ(font->find(0xB1)->advance, plus.advance) << font->name;
    EXPECT_GT(bottom(0xB1), bottom('+')) << font->name;
    // Raised digits start with the digits and end above their middle.
    for (auto [raised, digit] : {std::pair{0xB9u, '1'}, {0xB2u, '2'}, {0xB3u, '3'}}) {
      const ui::Glyph& full = *font->find(static_cast<uint32_t>(digit));
      EXPECT_EQ(font->find(raised)->top, full.top) << font->name << " " << digit;
      // A digit with top 4 and height 13 would allow a raised one to end at 4 + 6 + 1 = 11; the 1
      // is room for rounding.
      EXPECT_LE(bottom(raised), full.top + full.height / 2 + 1) << font->name << " " << digit;
      EXPECT_LT(font->find(raised)->advance, full.advance) << font->name << " " << digit;
    }
    // "µ" is a "u" that goes down as far as "p".
    EXPECT_EQ(font->find(0xB5)->top, font->find('u')->top) << font->name;
    EXPECT_EQ(bottom(0xB5), bottom('p')) << font->name;
    EXPECT_EQ(font->find(0xB5)->advance, font->find('u')->advance) << font->name;
    // "¬" hangs from the bar of "-"; "¦" is as tall as "|".
    EXPECT_EQ(font->find(0xAC)->top, font->find('-')->top) << font->name;
    EXPECT_GT(bottom(0xAC), bottom('-')) << font->name;
    EXPECT_EQ(font->find(0xA6)->top, font->find('|')->top) << font->name;
    EXPECT_EQ(bottom(0xA6), bottom('|')) << font->name;
    // "¤" is centred where "+" is, to a pixel.
    EXPECT_LE(std::abs(font->find(0xA4)->top + bottom(0xA4) - plus.top - bottom('+')), 1)
        << font->name;
  }
}

TEST_F(LabelTest, NarrowLimitSplitsHalloWeltIntoTwoLines) {
  for (const ui::Font* font : kAllFonts) {
    const int32_t one_line = ui::text_width(*font, "Hallo Welt");
    // One pixel too few forces the break at the space. The space there takes no part in the width,
    // so the size is that of "Hallo", the wider of the two words.
    const ui::TextSize size = ui::text_size(*font, "Hallo Welt", one_line - 1);
    EXPECT_EQ(size.height, 2 * font->line_height) << font->name;
    EXPECT_EQ(size.width, ui::text_width(*font, "Hallo")) << font->name;
    // The limit is inclusive: a text exactly as wide as it stays on one line.
    EXPECT_EQ(ui::text_size(*font, "Hallo Welt", one_line).height, font->line_height);
    ui::Label* l = label(*font, "Hallo Welt");
    l->set_width(one_line - 1);
    // The height follows from the new width only after a layout. Nothing is drawn in this loop, so
    // the labels may pile up on the screen.
    l->update_layout();
    EXPECT_EQ(l->height(), 2 * font->line_height) << font->name;
  }
}

TEST_F(LabelTest, SingleLineLabelDrawsWhatItMeasures) {
  for (const ui::Font* font : kAllFonts) {
    display_.screen().clean();
    ui::Label* l = label(*font, "Hallo Welt");
    refresh();
    const ui::TextSize measured = ui::text_size(*font, "Hallo Welt");
    EXPECT_EQ(l->width(), measured.width) << font->name;
    EXPECT_EQ(l->height(), font->line_height) << font->name;
    const ui::Area box = ink();
    EXPECT_TRUE(l->coords().contains(box)) << font->name;
    // The last glyph's ink reaches into the last advance of the line.
    EXPECT_GT(box.x2, l->coords().x2 - ui::text_width(*font, "t")) << font->name;
  }
}

TEST_F(LabelTest, WrappedLabelDrawsEveryMeasuredLine) {
  const std::string text = "Der Geist schwebt leise durch den Raum";
  for (const ui::Font* font : kAllFonts) {
    display_.screen().clean();
    // The limit ends inside "schwebt", so that word has to move to the next line as a whole.
    const int32_t limit = ui::text_width(*font, "Der Geist sch");
    ui::Label* l = label(*font, text);
    l->set_width(limit);
    refresh();
    const ui::TextSize measured = ui::text_size(*font, text, limit);
    EXPECT_EQ(l->height(), measured.height) << font->name;
    EXPECT_GT(measured.height, font->line_height);
    EXPECT_TRUE(l->coords().contains(ink())) << font->name;
    const int32_t lines = measured.height / font->line_height;
    for (int32_t i = 0; i < lines; ++i) {
      // One band per line, each a line height tall. A label that grew to the right height but drew
      // fewer lines leaves a band empty.
      const int32_t top = l->coords().y1 + i * font->line_height;
      EXPECT_TRUE(line_has_ink({l->coords().x1, top, l->coords().x2, top + font->line_height - 1}))
          << font->name << " line " << i;
    }
  }
}

TEST_F(LabelTest, DottedLabelEndsItsLastLineWithDots) {
  for (const ui::Font* font : kAllFonts) {
    display_.screen().clean();
    // Room for "Hallo" and part of the next word, in a label one line high, so the text can
    // neither fit nor wrap.
    const int32_t width = ui::text_width(*font, "Hallo We");
    ui::Label* l = label(*font, "Hallo Welt und mehr");
    l->set_long_mode(ui::LongMode::Dots);
    l->set_size(width, font->line_height);
    refresh();
    const ui::Area box = ink();
    EXPECT_TRUE(l->coords().contains(box)) << font->name;
    // "Hallo" and the dots: as wide as the measured text with dots.
    const int32_t dotted = ui::text_width(*font, "Hallo...");
    // The two bounds put the last inked column inside the third dot's advance. If the dotted text
    // were 60 pixels wide and a dot 5, the label at x 10 would need it at x 65 to 69.
    EXPECT_LE(box.x2, l->coords().x1 + dotted - 1) << font->name;
    EXPECT_GT(box.x2, l->coords().x1 + dotted - 1 - ui::text_width(*font, ".")) << font->name;
  }
}

TEST_F(LabelTest, DotsOnlyWhenTheTextDoesNotFit) {
  ui::Label* l = label(ui::kFontText19, "Hallo");
  l->set_long_mode(ui::LongMode::Dots);
  l->set_size(200, 19);
  refresh();
  // Dots after the word would make the ink wider. The 1 holds for this word in this font: one
  // column of its summed advances carries no ink at the ends.
  EXPECT_EQ(ink().width(), ui::text_width(ui::kFontText19, "Hallo") - 1);
}

TEST_F(LabelTest, AlignedTextAndMaxWidth) {
  ui::Label* l = label(ui::kFontText19, "Hi");
  l->set_width(100);
  l->set_text_align(ui::TextAlign::Right);
  refresh();
  // The last advance ends at the label's right edge, so the ink stops short of it by the columns
  // "i" leaves blank. An advance of 5 and a width of 3 would put it 2 columns before x2.
  EXPECT_EQ(ink().x2, l->coords().x2 - (ui::text_width(ui::kFontText19, "i") -
                                          ui::kFontText19.find('i')->width));

  ui::Label* capped = label(ui::kFontText19, "eins zwei drei vier");
  // A maximum, not a fixed width: the label still sizes itself but must break after "zwei", which
  // gives two lines.
  capped->set_max_width(ui::text_width(ui::kFontText19, "eins zwei"));
  capped->update_layout();
  EXPECT_EQ(capped->height(), 2 * 19);
}

TEST_F(LabelTest, TextColourAndFontComeFromTheParent) {
  ui::Object* box = plain(display_.screen());
  box->set_text_font(&ui::kFontText38);
  box->set_text_color(0x00FF00);
  // Created directly, because label() would set a font and colour of its own and hide what comes
  // from the parent.
  ui::Label* l = ui::Label::create(*box);
  l->set_text("A");
  refresh();
  EXPECT_EQ(l->height(), 38);
  EXPECT_EQ(l->text_color(), 0x00FF00u);
}

TEST(TextLayout, MissingGlyphsMeasureZeroAndUtf8Decodes) {
  const ui::Font& font = ui::kFontText19;
  EXPECT_EQ(ui::text_width(font, "\xE2\x82\xAC"), 0);  // the euro sign is not in the set
  // A missing glyph leaves no gap between its neighbours. The literal is split because "B" is a
  // hex digit and would otherwise be read as part of the escape before it.
  EXPECT_EQ(ui::text_width(font, "A\xE2\x82\xAC" "B"), ui::text_width(font, "AB"));
  EXPECT_GT(ui::text_width(font, "\xC3\xA4"), 0);       // ä
  EXPECT_GT(ui::text_width(font, "\xE2\x80\xA6"), 0);   // …
  EXPECT_EQ(ui::text_width(font, "\xC3"), 0);           // cut sequence
  // The width is the plain sum of the advances, so the colon adds exactly its own.
  EXPECT_EQ(ui::text_width(ui::kFontDigits60, "12:30"),
            ui::text_width(ui::kFontDigits60, "1230") + ui::kFontDigits60.advance(':'));
  EXPECT_EQ(ui::text_width(ui::kFontDigits60, "ab"), 0);
}

TEST(TextLayout, LineBreaking) {
  const ui::Font& font = ui::kFontText19;
  struct Case {
    const char* text;
    int32_t limit;
    int32_t lines;
  };
  // "abc" just fits into w, and one more character does not. An empty text still counts as one
  // line and a newline at the end opens another, so "abc\n" measures 2 * 19 = 38. Several spaces
  // at a break vanish together, and a hyphen stays on the line it ends.
  const int32_t w = ui::text_width(font, "abc");
  const Case cases[] = {
      {"", ui::kNoWidthLimit, 1},
      {"abc", ui::kNoWidthLimit, 1},
      {"abc\ndef", ui::kNoWidthLimit, 2},
      {"abc\n", ui::kNoWidthLimit, 2},
      {"abc def", w, 2},
      {"abc    def", w, 2},
      {"abcdef", w, 2},      // a long word breaks between characters
      {"abc-def", w + font.advance('-'), 2},
      {"abc def ghi", ui::text_width(font, "abc def"), 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::text_size(font, c.text, c.limit).height, c.lines * 19) << '"' << c.text << '"';
}

TEST(Fonts, LineHeightsAndGlyphSets) {
  struct Case {
    const ui::Font* font;
    int16_t line_height;
    int16_t base_line;
    uint8_t bits;
  };
  // Other tests here write 19 and 38 as plain numbers, so a font with another line height changes
  // those too.
  const Case cases[] = {{&ui::kFontText19, 19, 4, 1},
                        {&ui::kFontText29, 29, 6, 2},
                        {&ui::kFontText38, 38, 8, 2},
                        {&ui::kFontDigits30, 30, 5, 1},
                        {&ui::kFontDigits60, 60, 10, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.font->line_height, c.line_height);
    EXPECT_EQ(c.font->base_line, c.base_line);
    EXPECT_EQ(c.font->bits_per_pixel, c.bits);
    // Space, "-", ".", "0", "9" and ":" are asked of the digit fonts as well.
    for (uint32_t cp : {0x20u, 0x2Du, 0x2Eu, 0x30u, 0x39u, 0x3Au})
      EXPECT_NE(c.font->find(cp), nullptr) << c.font->name << " " << cp;
  }
  for (const ui::Font* font : kAllFonts) {
    for (uint32_t cp : {0x21u, 0x7Eu, 0xA0u, 0xBBu, 0xBFu, 0xFFu, 0x2013u, 0x201Cu, 0x201Eu,
                        0x2026u})
      EXPECT_NE(font->find(cp), nullptr) << font->name << " " << cp;
    // The first code point after the range that ends at 0xBB, in the gap before 0xBF.
    EXPECT_EQ(font->find(0xBCu), nullptr);
  }
  EXPECT_EQ(ui::kFontDigits30.find('A'), nullptr);
}

}  // namespace
