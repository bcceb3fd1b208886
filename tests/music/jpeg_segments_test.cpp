/*
 * Builds small JPEGs byte by byte and checks the verdict check_jpeg_segments() gives on each.
 * segment() puts a marker and a length round a body, the table, frame and scan helpers make such
 * bodies, and the constants join them into the parts of a one-component image that the cases add
 * to, cut or replace. In the table of cases a fault ahead of the frame, or no frame at all,
 * expects BadHeader, and a fault from the frame onwards expects BadImage. Input that is not a JPEG
 * expects Sound.
 */
#include "music/jpeg_segments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_images.h"

namespace vormelind {
namespace {

using testing::Picture;

std::string segment(uint8_t marker, const std::string& body) {
  // The length counts its own two bytes but not the marker, high byte first: "Exif" gives 4 + 2 =
  // 6, written 00 06. A body may therefore hold at most 65533 bytes.
  const size_t length = body.size() + 2;
  return std::string{'\xFF', char(marker), char(length >> 8), char(length & 0xFF)} + body;
}

// One table of `counts` codes per length 1..16, the values following.
std::string huffman_table(int table_class, int slot, const std::vector<int>& counts,
                          size_t values) {
  // Class in the high four bits, slot in the low four: class 1, slot 2 is 0x12. Each count below
  // must fit one byte, so larger totals are spread over several lengths.
  std::string body(1, char(table_class << 4 | slot));
  int total = 0;
  for (size_t i = 0; i < 16; ++i) {
    const int count = i < counts.size() ? counts[i] : 0;
    body += char(count);
    total += count;
  }
  // size_t(-1) asks for as many values as the counts promise. Any other number is taken as it is:
  // {5} with 3 values claims two bytes more than the segment holds, though the segment's length
  // stays true to its body.
  return body + std::string(values == size_t(-1) ? size_t(total) : values, '\0');
}

std::string huffman(int table_class, int slot, const std::vector<int>& counts = {2},
                    size_t values = size_t(-1)) {
  return segment(0xC4, huffman_table(table_class, slot, counts, values));
}

std::string quantisation(int precision, int slot) {
  // 64 entries of precision + 1 bytes each. Precision 2 thus gets 192 bytes, and only the
  // precision itself is out of range.
  return segment(0xDB, char(precision << 4 | slot) + std::string(64 * (precision + 1), '\1'));
}

// An 8 x 8 frame; each component is {id, quantisation slot}.
std::string frame(uint8_t marker, const std::vector<std::pair<int, int>>& components) {
  std::string body{8, 0, 8, 0, 8, char(components.size())};
  for (auto [id, slot] : components) body += std::string{char(id), '\x11', char(slot)};
  return segment(marker, body);
}

// Each component is {id, DC slot << 4 | AC slot}; then 0xFF 0x00 is a coded
// 0xFF and a restart is coded data as well.
std::string scan(const std::vector<std::pair<int, int>>& components, int start = 0, int end = 63,
                 int approximation = 0) {
  std::string body(1, char(components.size()));
  for (auto [id, slots] : components) body += std::string{char(id), char(slots)};
  // First and last coefficient, then approximation, whose high half is nonzero in a refinement
  // pass. The defaults suit a baseline scan; progressive cases pass 0, 0 for DC and 1, 63 for AC.
  body += std::string{char(start), char(end), char(approximation)};
  return segment(0xDA, body) + std::string("\x12\xFF\x00\x34\xFF\xD0\x56", 7);
}

const std::string kImageStart("\xFF\xD8", 2);
const std::string kImageEnd("\xFF\xD9", 2);
// Fills only slot 0 of each kind. Cases about unfilled tables rely on slots 1 to 3 being within
// range but empty.
const std::string kTables = quantisation(0, 0) + huffman(0, 0) + huffman(1, 0);
const std::string kFrame = frame(0xC0, {{1, 0}});
const std::string kScan = scan({{1, 0x00}});

// Sixteen counts summing to 1561, and 56 of the values.
std::string counts_past_256() {
  return kImageStart + huffman(0, 0, {255, 255, 255, 255, 255, 255, 31}, 56);
}

// Keeps the marker, the length and two of the six body bytes, so the length promises more than is
// left. The input must contain a scan.
std::string cut_in_scan(const std::string& bytes) { return bytes.substr(0, bytes.find("\xFF\xDA") + 6); }

TEST(JpegSegments, WhatTheReaderWouldTrustIsChecked) {
  const Picture picture(40, 24, 0x3366CC);
  struct Case {
    const char* what;
    std::string bytes;
    JpegSegments expected;
  };
  const std::string two_tables_body = huffman_table(0, 0, {2}, 2) + huffman_table(1, 0, {2}, 2);
  // 256 codes (255 + 1) pass and 257 do not. The sound progressive case starts without any Huffman
  // table: its first pass refines DC (approximation 0x10) and needs none, 0x32 over 1 to 63 needs
  // only AC slot 2, and 0x13 over 0 to 0 only DC slot 1, each filled just before its scan.
  const Case cases[] = {
      {"an encoder's JPEG", testing::encode_jpeg(picture), JpegSegments::Sound},
      {"a PNG", testing::encode_png(picture), JpegSegments::Sound},
      {"no image", "GIF89a", JpegSegments::Sound},
      {"no bytes", "", JpegSegments::Sound},
      {"the smallest image", kImageStart + kTables + kFrame + kScan + kImageEnd, JpegSegments::Sound},
      {"fill before markers, stray bytes after a segment",
       "\xFF" + kImageStart + "\xFF" + kTables + "junk" + kFrame + kScan + "\xFF" + kImageEnd,
       JpegSegments::Sound},
      {"two tables in one segment, 256 codes",
       kImageStart + quantisation(1, 0) + segment(0xC4, two_tables_body) +
           huffman(0, 0, {0, 0, 0, 0, 0, 0, 0, 255, 1}) + kFrame + kScan + kImageEnd,
       JpegSegments::Sound},

      {"counts summing past 256", counts_past_256(), JpegSegments::BadHeader},
      {"257 codes", kImageStart + huffman(1, 0, {0, 0, 0, 0, 0, 0, 0, 255, 2}) + kFrame,
       JpegSegments::BadHeader},
      {"values past the segment", kImageStart + huffman(0, 0, {5}, 3) + kTables + kFrame,
       JpegSegments::BadHeader},
      {"a Huffman table of class 2", kImageStart + huffman(2, 0) + kFrame, JpegSegments::BadHeader},
      {"a Huffman table in slot 4", kImageStart + huffman(0, 4) + kFrame, JpegSegments::BadHeader},
      {"a quantisation table in slot 4", kImageStart + quantisation(0, 4) + kFrame,
       JpegSegments::BadHeader},
      {"a quantisation table of precision 2", kImageStart + quantisation(2, 0) + kFrame,
       JpegSegments::BadHeader},
      {"a segment past the data", kImageStart + segment(0xE1, "Exif").substr(0, 6),
       JpegSegments::BadHeader},
      {"a length of 1", kImageStart + std::string("\xFF\xFE\x00\x01", 4) + kFrame,
       JpegSegments::BadHeader},
      {"a restart interval of 3 bytes", kImageStart + segment(0xDD, "\x01\x02\x03") + kFrame,
       JpegSegments::BadHeader},
      {"a marker the reader does not know", kImageStart + segment(0xC3, "x") + kFrame,
       JpegSegments::BadHeader},
      {"no frame", kImageStart + kTables, JpegSegments::BadHeader},

      {"a frame of five components",
       kImageStart + kTables + frame(0xC0, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}),
       JpegSegments::BadImage},
      {"a frame naming quantisation slot 4", kImageStart + kTables + frame(0xC0, {{1, 4}}),
       JpegSegments::BadImage},
      {"counts past 256 after the frame",
       kImageStart + kTables + kFrame + huffman(1, 1, {255, 255}) + kScan + kImageEnd,
       JpegSegments::BadImage},
      {"a scan of a component not in the frame", kImageStart + kTables + kFrame + scan({{2, 0}}) + kImageEnd,
       JpegSegments::BadImage},
      {"a scan with an unfilled AC table",
       kImageStart + kTables + kFrame + scan({{1, 0x01}}) + kImageEnd, JpegSegments::BadImage},
      {"a scan with an unfilled DC table",
       kImageStart + kTables + kFrame + scan({{1, 0x30}}) + kImageEnd, JpegSegments::BadImage},
      {"a component with an unfilled quantisation table",
       kImageStart + kTables + frame(0xC0, {{1, 2}}) + kScan + kImageEnd, JpegSegments::BadImage},
      {"a scan cut short", cut_in_scan(kImageStart + kTables + kFrame + kScan), JpegSegments::BadImage},
      {"coded data ending in a bad table",
       kImageStart + kTables + kFrame + kScan + huffman(0, 1, {200, 200}) + kImageEnd,
       JpegSegments::BadImage},
      {"no end of image", kImageStart + kTables + kFrame + kScan, JpegSegments::BadImage},

      {"progressive passes with the tables each uses",
       kImageStart + quantisation(0, 0) + frame(0xC2, {{1, 0}}) + scan({{1, 0x33}}, 0, 0, 0x10) +
           huffman(1, 2) + scan({{1, 0x32}}, 1, 63) + huffman(0, 1) + scan({{1, 0x13}}, 0, 0) +
           kImageEnd,
       JpegSegments::Sound},
      {"a progressive DC pass without its table",
       kImageStart + kTables + frame(0xC2, {{1, 0}}) + scan({{1, 0x10}}, 0, 0) + kImageEnd,
       JpegSegments::BadImage},
      {"a progressive AC pass without its table",
       kImageStart + kTables + frame(0xC2, {{1, 0}}) + scan({{1, 0x01}}, 1, 63) + kImageEnd,
       JpegSegments::BadImage},
  };
  for (const Case& c : cases) {
    // A copy of exactly the bytes, so that a read past them is the sanitizer's to see.
    const std::vector<uint8_t> exact(c.bytes.begin(), c.bytes.end());
    // For "no bytes" the vector is empty, so data() may be null with a size of 0.
    EXPECT_EQ(check_jpeg_segments(exact.data(), exact.size()), c.expected) << c.what;
  }
  // Guards the input itself: 2 for the image start, 4 for marker and length, 17 for the class byte
  // and counts, 56 values.
  EXPECT_EQ(counts_past_256().size(), 79u);
}

}  // namespace
}  // namespace vormelind
