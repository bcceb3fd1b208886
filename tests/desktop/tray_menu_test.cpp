/*
 * Tests what the tray shows and sends: menu, timer commands, glyph bitmaps, face crop and About
 * texts. The menu tests share one path: a MenuModel goes through fill_menu into a real QMenu,
 * collect flattens that into Items, and the tests compare the texts in order or look items up by
 * id. The other tests call their function directly and compare the returned values.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <string>
#include <vector>

#include "desktop/tray/about_box.h"
#include "desktop/tray/menu_commands.h"
#include "desktop/tray/menu_glyphs.h"
#include "desktop/tray/tray_icon.h"
#include "tests/desktop/offscreen_app.h"

namespace tavik {
namespace {

// Every item of the menu and its submenus, in order: id, text, enabled,
// checked; submenus as their title with id 0.
struct Item {
  int32_t id;
  std::string text;
  bool enabled;
  bool checked;
};

// Walks depth first, so a submenu's title comes right before its entries; the expected order of
// texts relies on this.
void collect(const QMenu& menu, std::vector<Item>& items) {
  for (QAction* action : menu.actions()) {
    if (action->isSeparator()) continue;
    items.push_back({action->data().toInt(), action->text().toStdString(), action->isEnabled(),
                     action->isChecked()});
    if (action->menu() != nullptr) collect(*action->menu(), items);
  }
}

// The application must exist before any QMenu is built. Items hold copies, so they outlive the
// menu destroyed on return.
std::vector<Item> menu_items(const MenuModel& model) {
  offscreen_app();
  QMenu menu;
  fill_menu(menu, model, 96);
  std::vector<Item> items;
  collect(menu, items);
  return items;
}

// Gives the first match, or null for an unknown id. The pointer leads into `items` and is valid
// only while that vector is unchanged.
const Item* find(const std::vector<Item>& items, int32_t id) {
  for (const Item& item : items) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

TEST(TrayMenu, GermanMenuWithTheTimerIdleAndTheCharacterOut) {
  MenuModel model;
  model.status = "Tavik ist wach";
  std::vector<Item> items = menu_items(model);
  std::vector<std::string> texts;
  for (const Item& item : items) texts.push_back(item.text);
  const std::vector<std::string> expected = {
      "Tavik ist wach", "Timer", "Pomodoro starten", "5 Minuten", "15 Minuten", "Anhalten",
      "Zurücksetzen", "Größe", "Klein", "Mittel", "Groß", "Wenn mein Bildschirm fehlt",
      "Mitkommen", "Warten, bis er wieder da ist", "Einstellungen öffnen", "Ton aus",
      "Beim Anmelden starten", "Über Quillop", "Verstecken", "Beenden"};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(items[0].id, 308);
  // With the timer idle there is nothing to pause or reset, so both entries are greyed out.
  EXPECT_FALSE(find(items, 103)->enabled);
  EXPECT_FALSE(find(items, 104)->enabled);
  EXPECT_TRUE(find(items, 201)->checked);
  EXPECT_FALSE(find(items, 200)->checked);
  EXPECT_TRUE(find(items, 302)->checked);
  EXPECT_FALSE(find(items, 303)->checked);
}

TEST(TrayMenu, EnglishVariantsFollowTheModel) {
  MenuModel model;
  model.german = false;
  model.paused = true;
  model.idle = false;
  // Matches none of the three size entries, so 200 to 202 must all be unchecked below.
  model.size = 5;
  model.sound = false;
  model.autostart = true;
  model.hidden = true;
  model.wait_for_monitor = true;
  std::vector<Item> items = menu_items(model);
  EXPECT_EQ(find(items, 103)->text, "Continue");
  EXPECT_TRUE(find(items, 103)->enabled);
  EXPECT_TRUE(find(items, 104)->enabled);
  for (int32_t id : {200, 201, 202}) EXPECT_FALSE(find(items, id)->checked) << id;
  EXPECT_TRUE(find(items, 303)->checked);
  EXPECT_EQ(find(items, 300)->text, "Sound on");
  EXPECT_EQ(find(items, 304)->text, "Do not start at login");
  EXPECT_EQ(find(items, 305)->text, "Bring back");
  EXPECT_EQ(find(items, 306)->text, "About Quillop");
}

TEST(TrayMenu, TheTimerCommandsCarryTheTimerApisBodies) {
  EXPECT_STREQ(timer_command_body(100), R"({"action":"start","mode":"pomodoro"})");
  EXPECT_STREQ(timer_command_body(101), R"({"action":"start","minutes":5})");
  EXPECT_STREQ(timer_command_body(102), R"({"action":"start","minutes":15})");
  // 103 and 308 are ids of real menu items, yet they have no body here either.
  for (int32_t id : {0, 99, 103, 308, 999}) EXPECT_EQ(timer_command_body(id), nullptr) << id;
}

TEST(MenuGlyphs, BlocksGrowWithTheDpiInACommonWidth) {
  struct Case {
    int32_t dpi;
    int32_t width;
    int32_t height;
  };
  // Heights are eight rows of blocks: 2 pixels each at 96 DPI, 3 at 144, 4 at 192, and still 1 at
  // 20. The width stays 38 until it doubles at 192.
  for (const Case& c : {Case{96, 38, 16}, Case{144, 38, 24}, Case{192, 76, 32}, Case{20, 38, 8}}) {
    GlyphImage image = menu_item_bitmap(MenuGlyph::Quit, c.dpi);
    EXPECT_EQ(image.width, c.width) << c.dpi;
    EXPECT_EQ(image.height, c.height) << c.dpi;
  }
  // Quit's top row at 96 DPI: "dddddd.." as 2 x 2 blocks from column 11.
  GlyphImage quit = menu_item_bitmap(MenuGlyph::Quit, 96);
  // Six blocks of 2 pixels cover columns 11 to 22, so 10 and 23 are clear. Index 38 + 22 is the
  // same row of blocks one pixel lower, which shows that blocks are two pixels tall.
  EXPECT_EQ(quit.pixels[10], 0u);
  EXPECT_EQ(quit.pixels[11], 0xff4a50a0u);
  EXPECT_EQ(quit.pixels[38 + 22], 0xff4a50a0u);
  EXPECT_EQ(quit.pixels[23], 0u);
}

TEST(FaceCrop, OpaquePixelsOfTheFaceWidenedFromRgb565) {
  std::vector<uint16_t> colour(64 * 64, 0);
  std::vector<uint8_t> alpha(64 * 64, 0);
  colour[33 * 64 + 13] = 0xf800;  // full red at the face's corner
  alpha[33 * 64 + 13] = 255;
  colour[57 * 64 + 50] = 0x07e0;  // full green at the opposite corner, half opaque
  alpha[57 * 64 + 50] = 128;
  std::vector<uint32_t> face = face_crop(colour, alpha, 64, 64);
  // The marked corners span columns 13 to 50 and rows 33 to 57, both inclusive: 38 by 25 pixels.
  ASSERT_EQ(face.size(), 38u * 25u);
  EXPECT_EQ(face[0], 0xffff0000u);
  // Alpha 128 is dropped to fully transparent, not blended, and its green goes with it.
  EXPECT_EQ(face.back(), 0u);
  EXPECT_EQ(face[1], 0u);
  EXPECT_TRUE(face_crop(colour, alpha, 48, 64).empty());
}

TEST(AboutBox, ParagraphsInOrderAndTheNameLineOnlyWithAName) {
  AboutTexts german = about_texts("Tavik", "1a2b3c4+", true, "");
  EXPECT_EQ(german.title, "Über Quillop");
  // rfind from position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(german.content.rfind("Version 0.2.1  \u00b7  Build 1a2b3c4+\n\nEin kleiner Geist", 0), 0u);
  EXPECT_NE(german.content.find("\n\nDein Geist heißt Tavik.\n\n"), std::string::npos);
  EXPECT_EQ(german.licences_button, "Lizenzen");
  EXPECT_NE(german.licences.find("\n\nAlles im Wortlaut: LIZENZEN.txt im Programmordner."),
            std::string::npos);

  AboutTexts english = about_texts("", "1a2b3c4+", false, "");
  EXPECT_EQ(english.title, "About Quillop");
  EXPECT_EQ(english.content.find("called"), std::string::npos);
  // Counts one more than the blank lines between paragraphs: two separators give three.
  size_t paragraphs = 1;
  for (size_t at = english.content.find("\n\n"); at != std::string::npos;
       at = english.content.find("\n\n", at + 2)) {
    ++paragraphs;
  }
  EXPECT_EQ(paragraphs, 3u);
  EXPECT_NE(english.licences.find("Font \"Jersey 10\": SIL Open Font License 1.1"),
            std::string::npos);
}

}  // namespace
}  // namespace tavik
