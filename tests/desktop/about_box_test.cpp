/*
 * Drives the real about box with clicks and key events on an offscreen Qt application. The boxes
 * from make_about_box are shown without blocking, so those tests can inspect them between events.
 * show_about_box runs until its box closes, so the last test acts from a timer that fires inside
 * that call.
 */
#include "desktop/tray/about_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QString>
#include <QTextEdit>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/desktop/offscreen_app.h"

namespace tavik {
namespace {

// Looks the button up by role, since its text is what the test checks and depends on the language.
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
    // Qt also lists hidden top-level widgets, so a box that was closed but not yet destroyed must
    // not count as open.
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
    // Open, closed, open again: the words must survive both directions, and the box ends with its
    // licences showing, as the picture below needs.
    for (bool shown : {true, false, true}) {
      button->click();
      // Runs posted events before the text is read, so that a change of the label put off to the
      // event loop would be seen too.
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

// A key as the keyboard gives it: to the widget that has the focus.
void press(QMessageBox& box, int key) {
  // The focus widget is kept per window, so this does not depend on the platform making the box
  // the active window. If there is none, ASSERT leaves this function only and the test goes on.
  QWidget* focus = box.focusWidget();
  ASSERT_NE(focus, nullptr);
  // Both halves are needed: a button answers Space on release. A press may already close the box,
  // but the caller still owns it, so the widget is alive to receive the release.
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(focus, &down);
  QApplication::sendEvent(focus, &up);
  QApplication::processEvents();
}

// Keys from the box's opening: what is left open and shown after each.
TEST(AboutBox, ReturnClosesItAsItOpensAndOpensTheLicencesOnceTheyHaveTheFocus) {
  offscreen_app();
  struct Step {
    int key;
    // State expected after the key, not before it.
    bool open;
    bool licences_shown;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // Tab moves from Close to the licence button and a second Tab back again. Return presses
  // whichever of them has the focus, so it closes the box at first and opens the licences after
  // one Tab.
  const Case cases[] = {
      {"Return at once", {{Qt::Key_Return, false, false}}},
      {"Enter at once", {{Qt::Key_Enter, false, false}}},
      {"Escape at once", {{Qt::Key_Escape, false, false}}},
      {"Tab, Return, Space, Return",
       {{Qt::Key_Tab, true, false},
        {Qt::Key_Return, true, true},
        {Qt::Key_Space, true, false},
        {Qt::Key_Return, true, true},
        {Qt::Key_Escape, false, true}}},
      {"Tab twice comes back to Close", {{Qt::Key_Tab, true, false}, {Qt::Key_Tab, true, false},
                                         {Qt::Key_Return, false, false}}},
  };
  for (bool german : {true, false}) {
    for (const Case& c : cases) {
      std::unique_ptr<QMessageBox> box =
          make_about_box(about_texts("Tavik", "1a2b3c4+", german, ""));
      box->show();
      // Lets the box settle its focus before the first key; the check on the Close button below
      // depends on that.
      box->activateWindow();
      QApplication::processEvents();
      const std::string what = std::string(c.what) + (german ? " (de)" : " (en)");
      EXPECT_EQ(box->focusWidget(), box->button(QMessageBox::Close)) << what;
      auto* licences = box->findChild<QTextEdit*>();
      ASSERT_NE(licences, nullptr);
      for (size_t i = 0; i < c.steps.size(); ++i) {
        press(*box, c.steps[i].key);
        EXPECT_EQ(box->isVisible(), c.steps[i].open) << what << ", key " << i;
        // isVisible would be false for any child once the box is closed. isVisibleTo asks whether
        // the licences would show if the box did, so the Escape step can still expect them open.
        EXPECT_EQ(licences->isVisibleTo(box.get()), c.steps[i].licences_shown)
            << what << ", key " << i;
      }
      // Each sequence ends by closing the box, and Escape must report the Close button just as
      // Return does.
      EXPECT_EQ(box->clickedButton(), box->button(QMessageBox::Close)) << what;
    }
  }
}

TEST(AboutBox, ACallWhileOneIsOpenRaisesItAndAfterItClosesOpensAnother) {
  offscreen_app();
  const AboutTexts texts = about_texts("", "1a2b3c4+", false, "");
  size_t seen = 0;
  bool second_returned = false;
  // Fires once the event loop of the first show_about_box runs, while that box is open. The inner
  // call must return at once; a second box there would hold up the rest of the lambda.
  QTimer::singleShot(0, [&] {
    show_about_box(texts);
    second_returned = true;
    seen = open_boxes().size();
    // open_boxes returns its own list, so closing a box does not disturb the loop. Rejecting the
    // box also lets the outer show_about_box return.
    for (QMessageBox* box : open_boxes()) box->reject();
  });
  show_about_box(texts);
  EXPECT_TRUE(second_returned);
  EXPECT_EQ(seen, 1u);

  // A second round shows that no trace of the closed box keeps a new one from opening.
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
