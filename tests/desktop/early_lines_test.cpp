/*
 * Pins the program's English and German lines, and how lock_problem_text turns a LockProblem into
 * a sentence. early_lines picks one of the two sets from a language name, and lock_problem_text
 * takes the set as an argument, so one problem can be put into both languages. The first two tests
 * look at the sets themselves, the third at the finished sentences.
 */
#include "desktop/process/early_lines.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>

namespace tavik {
namespace {

// A language the command line names is read as the settings read it: "en"
// is English, any other German; without one the words are English.
TEST(EarlyLines, FollowTheNamedLanguage) {
  struct Case {
    const char* lang;
    const char* wayland_only_starts;
  } const cases[] = {
      {"", "this session offers only Wayland"},
      {"en", "this session offers only Wayland"},
      {"de", "diese Sitzung bietet nur Wayland"},
      {"fr", "diese Sitzung bietet nur Wayland"},
      {"DE", "diese Sitzung bietet nur Wayland"},
  };
  for (const Case& c : cases) {
    const EarlyLines& lines = early_lines(c.lang);
    // rfind from position 0 can match only at the very start, so a result of 0 means the line
    // begins with these words.
    EXPECT_EQ(std::string(lines.wayland_only).rfind(c.wayland_only_starts, 0), 0u) << c.lang;
  }
}

// Each language has every line, and the two never share one.
TEST(EarlyLines, GermanIsWhole) {
  const EarlyLines& en = early_lines("en");
  const EarlyLines& de = early_lines("de");
  // Pointers to members let one loop compare the same line in both sets. display_refused and
  // lock_causes are made of parts, so they are checked separately below.
  for (auto field : {&EarlyLines::wayland_only, &EarlyLines::not_started, &EarlyLines::no_display,
                     &EarlyLines::already_running, &EarlyLines::already_running_back,
                     &EarlyLines::no_lock, &EarlyLines::quit_no_answer,
                     &EarlyLines::quit_not_ended}) {
    // Comes first because making a std::string from a null pointer is undefined.
    ASSERT_NE(de.*field, nullptr);
    EXPECT_NE(std::string(de.*field), "");
    EXPECT_NE(std::string(de.*field), std::string(en.*field));
  }
  // The halves are joined, so one of them may be the same in both languages as long as the whole
  // differs.
  EXPECT_NE(std::string(de.display_refused.before) + de.display_refused.after,
            std::string(en.display_refused.before) + en.display_refused.after);
  // Only null is ruled out, since a half may be empty: "/run/q is not a folder" has nothing before
  // the path.
  for (const PathWords& words : de.lock_causes) {
    ASSERT_NE(words.before, nullptr);
    ASSERT_NE(words.after, nullptr);
  }
}

// Every cause of a lock that cannot be made, in both languages; the
// system's own words for an error follow as the system gives them.
TEST(EarlyLines, LockCausesInTheNamedLanguage) {
  // Asked at run time because the words depend on the system; the std::string copy survives the
  // later strerror calls for EPERM and ENOLCK.
  const std::string denied = std::string(": ") + std::strerror(EACCES);
  struct Case {
    // Cause, path and errno; with errno 0 the sentence ends without the system's words.
    LockProblem problem;
    std::string english, german;
  } const cases[] = {
      {{LockCause::NoRuntimeFolder, "", 0}, "no runtime folder", "kein Laufzeitordner"},
      {{LockCause::CannotMakeFolder, "/run/q", EACCES},
       "cannot make the folder /run/q" + denied, "kann den Ordner /run/q nicht anlegen" + denied},
      {{LockCause::CannotLookAt, "/run/q", EACCES}, "cannot look at /run/q" + denied,
       "kann /run/q nicht ansehen" + denied},
      {{LockCause::FolderIsLink, "/run/q", 0}, "/run/q is a link, not a folder",
       "/run/q ist eine Verknüpfung, kein Ordner"},
      {{LockCause::NotAFolder, "/run/q", 0}, "/run/q is not a folder", "/run/q ist kein Ordner"},
      {{LockCause::ForeignFolder, "/run/q", 0}, "/run/q belongs to another user",
       "/run/q gehört einem anderen Benutzer"},
      {{LockCause::CannotMakePrivate, "/run/q", EPERM},
       "cannot make /run/q private: " + std::string(std::strerror(EPERM)),
       "kann /run/q nicht privat machen: " + std::string(std::strerror(EPERM))},
      {{LockCause::FileIsLink, "/run/q/Quillop.lock", 0}, "/run/q/Quillop.lock is a link, not a file",
       "/run/q/Quillop.lock ist eine Verknüpfung, keine Datei"},
      {{LockCause::FileIsFolder, "/run/q/Quillop.lock", 0},
       "/run/q/Quillop.lock is a folder, not a file", "/run/q/Quillop.lock ist ein Ordner, keine Datei"},
      {{LockCause::CannotMakeFile, "/run/q/Quillop.lock", EACCES},
       "cannot make /run/q/Quillop.lock" + denied, "kann /run/q/Quillop.lock nicht anlegen" + denied},
      {{LockCause::CannotReplaceFile, "/run/q/Quillop.lock", EACCES},
       "cannot replace /run/q/Quillop.lock" + denied,
       "kann /run/q/Quillop.lock nicht ersetzen" + denied},
      {{LockCause::CannotLock, "/run/q/Quillop.lock", ENOLCK},
       "cannot lock /run/q/Quillop.lock: " + std::string(std::strerror(ENOLCK)),
       "kann /run/q/Quillop.lock nicht sperren: " + std::string(std::strerror(ENOLCK))},
      {{LockCause::KeepsBeingReplaced, "/run/q/Quillop.lock", 0},
       "/run/q/Quillop.lock keeps being replaced", "/run/q/Quillop.lock wird immer wieder ersetzt"},
      {{LockCause::SocketNameTooLong, "/run/q/Quillop.sock", 0},
       "/run/q/Quillop.sock is too long a name for a socket",
       "/run/q/Quillop.sock ist ein zu langer Name für einen Socket"},
  };
  // One cause has no row, the one a default LockProblem carries. A cause added before Count
  // without a row here stops the build.
  static_assert(std::size(cases) == static_cast<size_t>(LockCause::Count) - 1);
  for (const Case& c : cases) {
    EXPECT_EQ(lock_problem_text(c.problem, early_lines("en")), c.english);
    EXPECT_EQ(lock_problem_text(c.problem, early_lines("de")), c.german);
  }
  // The cause without a row gives an empty text.
  EXPECT_EQ(lock_problem_text(LockProblem{}, early_lines("de")), "");
}

}  // namespace
}  // namespace tavik
