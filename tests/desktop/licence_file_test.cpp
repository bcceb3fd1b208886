/*
 * Keeps the licence file in step with the About box. The box's own list drives the check: every
 * line of it must head a part of the file, must name a licence from the table here, and the full
 * text of that licence must be in the file. A second test checks how the box points to the file,
 * with and without a known path.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/tray/about_box.h"

namespace tavik {
namespace {

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  // A file that cannot be opened gives an empty string, which the caller has to check for.
  text << in.rdbuf();
  return text.str();
}

// The About box's English lines, up to the blank line before the pointer.
std::vector<std::string> about_lines() {
  std::string list = about_texts("", "x", false, "").licences;
  std::vector<std::string> lines;
  std::istringstream in(list);
  for (std::string line; std::getline(in, line) && !line.empty();) lines.push_back(line);
  return lines;
}

// A licence as the About box names it, and a sentence of its full text.
struct Licence {
  const char* name;
  const char* sentence;
};

// A name may have several rows, and then the file needs every sentence: LGPL 3 builds on the GPL,
// so both texts must be there. Each sentence is searched for as one unbroken run, so it must not
// span a line break in the file.
const Licence kLicences[] = {
    {"GNU LGPL 3", "This version of the GNU Lesser General Public License incorporates"},
    {"GNU LGPL 3", "The GNU General Public License is a free, copyleft license for"},
    {"GNU LGPL 2.1", "Version 2.1, February 1999"},
    {"GPL 3 with the runtime library exception", "GCC RUNTIME LIBRARY EXCEPTION"},
    {"GPL 3 with the runtime library exception",
     "The GNU General Public License is a free, copyleft license for"},
    {"zlib licence", "This software is provided 'as-is', without any express or implied"},
    {"BSD", "Redistribution and use in source and binary forms"},
    {"MIT", "Permission is hereby granted, free of charge, to any person obtaining"},
    {"Apache 2.0", "Version 2.0, January 2004"},
    {"public domain", "public domain"},
    {"SIL Open Font License 1.1", "SIL OPEN FONT LICENSE Version 1.1"},
};

TEST(LicenceFile, HoldsEveryLicenceTheAboutBoxNames) {
  std::string file = read_file(QUILLOP_LICENCE_FILE);
  ASSERT_FALSE(file.empty()) << QUILLOP_LICENCE_FILE;
  std::vector<std::string> lines = about_lines();
  // Without a minimum, an empty list would skip the loop and pass.
  ASSERT_GE(lines.size(), 10u);
  for (const std::string& line : lines) {
    // The newlines on both sides demand a whole line, so a mention inside a sentence does not
    // count as a heading.
    EXPECT_NE(file.find("\n" + line + "\n"), std::string::npos) << "no part headed " << line;
    bool named = false;
    for (const Licence& licence : kLicences) {
      // The search goes on after a match, since one line can match several rows.
      if (line.find(licence.name) == std::string::npos) continue;
      named = true;
      EXPECT_NE(file.find(licence.sentence), std::string::npos)
          << line << ": the text of " << licence.name << " is missing";
    }
    // A licence new to the About box fails here until the table gets a row for it.
    EXPECT_TRUE(named) << line << ": a licence this test does not know";
  }
}

TEST(LicenceFile, AboutBoxPointsToTheFileItFound) {
  EXPECT_NE(about_texts("", "x", true, "/usr/share/doc/quillop/LIZENZEN.txt")
                .licences.find("\n\nAlles im Wortlaut: /usr/share/doc/quillop/LIZENZEN.txt"),
            std::string::npos);
  EXPECT_NE(about_texts("", "x", false, "").licences.find(
                "\n\nFull texts: LIZENZEN.txt in the program folder."),
            std::string::npos);
}

}  // namespace
}  // namespace tavik
