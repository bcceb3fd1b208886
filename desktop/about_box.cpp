/*
 * Builds the texts of the about dialog and shows them. The work is split in two: about_texts turns
 * its arguments and the fixed strings into plain std::string values without touching a widget, and
 * show_about_box converts those to QString and runs the dialog. The strings must be UTF-8, since
 * QString::fromStdString decodes them as such.
 */
#include "desktop/about_box.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QString>

#include "core/version.h"

namespace tavik {

namespace {

constexpr const char* kProduct = "Quillop";

// Adjacent literals are joined, so a line ends only at an explicit \n. The English list below
// holds the same entries in the same order; a change here needs its counterpart there.
const char* const kLicencesGerman =
    "Qt 6: GNU LGPL 3\n"
    "SDL2: zlib-Lizenz\n"
    "cpp-httplib: MIT, mit OpenSSL: Apache 2.0, zlib: zlib-Lizenz, Brotli: MIT\n"
    "nlohmann/json: MIT\n"
    "stb_image: gemeinfrei oder MIT\n"
    "libpulse: GNU LGPL 2.1\n"
    "Xlib und X-Erweiterungen: MIT/X11\n"
    "GNU C-Bibliothek: GNU LGPL 2.1; GCC-Laufzeitbibliotheken: GPL 3 mit der "
    "Laufzeitbibliothek-Ausnahme\n"
    "Schrift \"Jersey 10\": SIL Open Font License 1.1\n"
    "\n"
    "Alles im Wortlaut: LIZENZEN.txt im Programmordner.";

const char* const kLicencesEnglish =
    "Qt 6: GNU LGPL 3\n"
    "SDL2: zlib licence\n"
    "cpp-httplib: MIT, with OpenSSL: Apache 2.0, zlib: zlib licence, Brotli: MIT\n"
    "nlohmann/json: MIT\n"
    "stb_image: public domain or MIT\n"
    "libpulse: GNU LGPL 2.1\n"
    "Xlib and X extensions: MIT/X11\n"
    "GNU C library: GNU LGPL 2.1; GCC runtime libraries: GPL 3 with the runtime library "
    "exception\n"
    "Font \"Jersey 10\": SIL Open Font License 1.1\n"
    "\n"
    "Full texts: LIZENZEN.txt in the program folder.";

}  // namespace

AboutTexts about_texts(const std::string& name, const std::string& build, bool german) {
  AboutTexts texts;
  texts.title = std::string(german ? "Über " : "About ") + kProduct;
  texts.heading = kProduct;
  texts.content = std::string("Version ") + vormelind::kDesktopVersion + "  \u00b7  Build " + build;
  texts.content += german
                       ? "\n\nEin kleiner Geist, der auf deinem Bildschirm wohnt. Er schickt nichts "
                         "ins Netz, außer du schaltest Wetter, Kalender oder Musik ein."
                       : "\n\nA little ghost that lives on your screen. It sends nothing to the "
                         "internet unless you switch on weather, calendar or music.";
  // An unset name leaves the whole sentence out. With the name "Pim" and german false, the
  // paragraph reads "Your ghost is called Pim."
  if (!name.empty()) {
    texts.content += (german ? "\n\nDein Geist heißt " : "\n\nYour ghost is called ") + name + ".";
  }
  // The project publishes no licence of its own yet.
  texts.content += german ? "\n\nQuillop: alle Rechte vorbehalten." : "\n\nQuillop: all rights reserved.";
  texts.licences = german ? kLicencesGerman : kLicencesEnglish;
  texts.licences_button = german ? "Lizenzen" : "Licences";
  return texts;
}

void show_about_box(const AboutTexts& texts) {
  QMessageBox box(QMessageBox::Information, QString::fromStdString(texts.title),
                  QString::fromStdString(texts.heading), QMessageBox::Close);
  box.setInformativeText(QString::fromStdString(texts.content));
  // Qt names the button that opens the detailed text itself; it is
  // renamed once the box has laid it out.
  box.setDetailedText(QString::fromStdString(texts.licences));
  box.setEscapeButton(QMessageBox::Close);
  // This has to follow setDetailedText, which is what adds the button. That button has the
  // ActionRole, while Close has the RejectRole and so keeps Qt's own label.
  for (QAbstractButton* button : box.buttons()) {
    if (box.buttonRole(button) == QMessageBox::ActionRole) {
      button->setText(QString::fromStdString(texts.licences_button));
    }
  }
  // Blocks in a local event loop until the box is closed; the result is dropped because Close is
  // the only answer.
  box.exec();
}

}  // namespace tavik
