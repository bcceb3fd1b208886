#include "desktop/tray/about_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QString>
#include <QTextEdit>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <vector>

#include "tests/desktop/offscreen_app.h"

namespace tavik {
namespace {

QAbstractButton* licence_button(QMessageBox& box) {
  for (QAbstractButton* button : box.buttons()) {
    if (box.buttonRole(button) == QMessageBox::ActionRole) return button;
  }
  return nullptr;
}

std::vector<QMessageBox*> open_boxes() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box != nullptr && box->isVisible()) boxes.push_back(box);
  }
  return boxes;
}

// Qt renames the button on each press ("Hide Details..."), in English.
TEST(AboutBox, LicenceButtonKeepsItsWordsOpenAndClosedInTheBoxsLanguage) {
  offscreen_app();
  for (bool german : {true, false}) {
    std::unique_ptr<QMessageBox> box =
        make_about_box(about_texts("Tavik", "1a2b3c4+", german, ""));
    box->show();
    QAbstractButton* button = licence_button(*box);
    ASSERT_NE(button, nullptr);
    auto* licences = box->findChild<QTextEdit*>();
    ASSERT_NE(licences, nullptr);
    const QString words = german ? "Lizenzen" : "Licences";
    EXPECT_EQ(button->text(), words);
    EXPECT_FALSE(licences->isVisible());
    for (bool shown : {true, false, true}) {
      button->click();
      QApplication::processEvents();
      EXPECT_EQ(button->text(), words) << german << shown;
      EXPECT_EQ(licences->isVisible(), shown) << german;
    }
    EXPECT_EQ(box->windowTitle(), german ? "Über Quillop" : "About Quillop");
    EXPECT_EQ(box->button(QMessageBox::Close)->text(), german ? "Schließen" : "Close");
    // For looking at: the box with its licences open.
    if (const char* dir = std::getenv("QUILLOP_SCREENSHOTS")) {
      box->grab().save(QString(dir) + (german ? "/about-de.png" : "/about-en.png"));
    }
  }
}

TEST(AboutBox, ACallWhileOneIsOpenRaisesItAndAfterItClosesOpensAnother) {
  offscreen_app();
  const AboutTexts texts = about_texts("", "1a2b3c4+", false, "");
  size_t seen = 0;
  bool second_returned = false;
  QTimer::singleShot(0, [&] {
    show_about_box(texts);
    second_returned = true;
    seen = open_boxes().size();
    for (QMessageBox* box : open_boxes()) box->reject();
  });
  show_about_box(texts);
  EXPECT_TRUE(second_returned);
  EXPECT_EQ(seen, 1u);

  seen = 0;
  QTimer::singleShot(0, [&] {
    seen = open_boxes().size();
    for (QMessageBox* box : open_boxes()) box->reject();
  });
  show_about_box(texts);
  EXPECT_EQ(seen, 1u);
}

}  // namespace
}  // namespace tavik
