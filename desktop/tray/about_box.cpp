#include "desktop/tray/about_box.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStyle>

#include <filesystem>
#include <system_error>

#include "core/version.h"
#include "desktop/window/app_identity.h"
#include "desktop/window/x11_user_time.h"
#include "desktop/window/x11_window.h"
#include "platform/program_path.h"

namespace tavik {

namespace {

constexpr const char* kProduct = "Quillop";
constexpr const char* kLicenceFile = "LIZENZEN.txt";
// Where `cmake --install` puts it, seen from the installed program.
constexpr const char* kInstalledLicenceFile = "../share/doc/quillop/LIZENZEN.txt";

// One line per part the program is built from, with its licence. The
// English line is also the heading of that part in LIZENZEN.txt
// (cmake/licence_texts.cmake), which a test holds to this list.
struct LicenceLine {
  const char* german;
  const char* english;
};

constexpr LicenceLine kLicenceLines[] = {
    {"Qt 6: GNU LGPL 3", "Qt 6: GNU LGPL 3"},
    {"SDL2: zlib-Lizenz, mit HIDAPI: BSD", "SDL2: zlib licence, with HIDAPI: BSD"},
    {"cpp-httplib: MIT", "cpp-httplib: MIT"},
    {"OpenSSL: Apache 2.0", "OpenSSL: Apache 2.0"},
    {"zlib: zlib-Lizenz", "zlib: zlib licence"},
    {"Brotli: MIT", "Brotli: MIT"},
    {"nlohmann/json: MIT", "nlohmann/json: MIT"},
    {"stb_image: gemeinfrei oder MIT", "stb_image: public domain or MIT"},
    {"libpulse: GNU LGPL 2.1", "libpulse: GNU LGPL 2.1"},
    {"Xlib und X-Erweiterungen: MIT/X11", "Xlib and X extensions: MIT/X11"},
    {"GNU C-Bibliothek: GNU LGPL 2.1", "GNU C library: GNU LGPL 2.1"},
    {"GCC-Laufzeitbibliotheken: GPL 3 mit der Laufzeitbibliothek-Ausnahme",
     "GCC runtime libraries: GPL 3 with the runtime library exception"},
    {"Schrift \"Jersey 10\": SIL Open Font License 1.1",
     "Font \"Jersey 10\": SIL Open Font License 1.1"},
};

std::string licence_list(bool german, const std::string& licence_file) {
  std::string list;
  for (const LicenceLine& line : kLicenceLines) {
    list += german ? line.german : line.english;
    list += '\n';
  }
  if (licence_file.empty()) {
    list += german ? "\nAlles im Wortlaut: LIZENZEN.txt im Programmordner."
                   : "\nFull texts: LIZENZEN.txt in the program folder.";
  } else {
    list += (german ? "\nAlles im Wortlaut: " : "\nFull texts: ") + licence_file;
  }
  return list;
}

}  // namespace

std::string licence_file_path() {
  const std::string program = sim::program_path();
  if (program.empty()) return std::string();
  std::filesystem::path folder = std::filesystem::path(program).parent_path();
  std::error_code error;
  for (const std::filesystem::path& candidate :
       {folder / kLicenceFile, (folder / kInstalledLicenceFile).lexically_normal()}) {
    if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
  }
  return std::string();
}

AboutTexts about_texts(const std::string& name, const std::string& build, bool german,
                       const std::string& licence_file) {
  AboutTexts texts;
  texts.title = std::string(german ? "Über " : "About ") + kProduct;
  texts.heading = kProduct;
  texts.content = std::string("Version ") + vormelind::kDesktopVersion + "  \u00b7  Build " + build;
  texts.content += german
                       ? "\n\nEin kleiner Geist, der auf deinem Bildschirm wohnt. Er schickt nichts "
                         "ins Netz, außer du schaltest Wetter, Kalender oder Musik ein."
                       : "\n\nA little ghost that lives on your screen. It sends nothing to the "
                         "internet unless you switch on weather, calendar or music.";
  if (!name.empty()) {
    texts.content += (german ? "\n\nDein Geist heißt " : "\n\nYour ghost is called ") + name + ".";
  }
  // The project publishes no licence of its own yet.
  texts.content += german ? "\n\nQuillop: alle Rechte vorbehalten." : "\n\nQuillop: all rights reserved.";
  texts.licences = licence_list(german, licence_file);
  texts.licences_button = german ? "Lizenzen" : "Licences";
  texts.close_button = german ? "Schließen" : "Close";
  return texts;
}

std::unique_ptr<QMessageBox> make_about_box(const AboutTexts& texts) {
  auto box = std::make_unique<QMessageBox>(
      QMessageBox::Information, QString::fromStdString(texts.title),
      QString::fromStdString(texts.heading), QMessageBox::Close);
  // The box belongs to no window: a plain window to the toolkit, which
  // would name one for a dialog, and a dialog to the window manager, which
  // then opens it on the workspace the user is on.
  box->setWindowFlags((box->windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
  x11_set_dialog_type(box->winId());
  // The application's own icon, as its launcher and windows show it.
  int side = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box.get());
  box->setIconPixmap(application_icon().pixmap(side, side));
  box->setInformativeText(QString::fromStdString(texts.content));
  box->setDetailedText(QString::fromStdString(texts.licences));
  box->setEscapeButton(QMessageBox::Close);
  // Return closes the box as it opens; the licence button, reached with
  // Tab, takes Return and Space as any button with the focus does.
  box->setDefaultButton(QMessageBox::Close);
  box->button(QMessageBox::Close)->setText(QString::fromStdString(texts.close_button));
  QAbstractButton* licences = nullptr;
  for (QAbstractButton* button : box->buttons()) {
    if (box->buttonRole(button) == QMessageBox::ActionRole) licences = button;
  }
  auto* row = box->findChild<QDialogButtonBox*>();
  if (licences == nullptr || row == nullptr) return box;
  const QString label = QString::fromStdString(texts.licences_button);
  licences->setText(label);
  // Qt names the button anew, in its own words, on every press; the box
  // handles the press first, as it connected first.
  QObject::connect(row, &QDialogButtonBox::clicked, licences,
                   [licences, label](QAbstractButton* pressed) {
                     if (pressed == licences) licences->setText(label);
                   });
  return box;
}

void show_about_box(const AboutTexts& texts, uint32_t user_time) {
  // Window managers give the box the focus, and marco takes the request
  // for it, only with the time of the user's action.
  x11_set_user_time(user_time != 0 ? user_time : x11_server_time());
  // A second request while the box is open brings that one to the front.
  static QPointer<QMessageBox> open_box;
  if (open_box != nullptr) {
    open_box->raise();
    open_box->activateWindow();
    return;
  }
  std::unique_ptr<QMessageBox> box = make_about_box(texts);
  open_box = box.get();
  box->exec();
}

}  // namespace tavik
