/*
 * Builds zone file images in memory and checks which ones is_sound_tzif accepts. A Block holds the
 * tables of one data block, encode() turns it into bytes, and zone_file() joins a 32-bit and a
 * 64-bit copy with a closing rule. The default Block is sound, so each damage case changes just
 * what it is about. The zone files installed on the system serve as further sound samples.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/tzif_check.h"

namespace sim {
namespace {

struct Type {
  int32_t offset_s;
  uint8_t summer;
  uint8_t name_at;
};

// One data block of a zone file, as written.
struct Block {
  // At 100 the zone changes to type 1 and at 200 back to type 0. Type 1 has its name at index 4,
  // just after "CET" and its zero byte.
  std::vector<int64_t> times{100, 200};
  std::vector<uint8_t> kinds{1, 0};
  std::vector<Type> types{{3600, 0, 0}, {7200, 1, 4}};
  std::string names{"CET\0CEST\0", 9};
  std::vector<int64_t> leaps;
  std::string std_flags;
  std::string ut_flags;
};

void put_u32(std::string& out, uint32_t value) {
  // The highest byte goes first: 3600 is 0x0e10 and is written as 00 00 0e 10.
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xff);
}

void put_time(std::string& out, int64_t value, int width) {
  // An 8-byte time is written as its high half and then its low half; a 4-byte time keeps only the
  // low half.
  if (width == 8) put_u32(out, static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32));
  put_u32(out, static_cast<uint32_t>(value));
}

std::string encode(const Block& block, char version, int width) {
  std::string out = "TZif";
  out += version;
  out.append(15, '\0');
  // The header is 44 bytes: 4 of magic, 1 of version, 15 reserved and six 4-byte counts. The
  // counts stand in a different order from the tables below. The kinds have no count of their own
  // and must match the times in number.
  for (size_t count : {block.ut_flags.size(), block.std_flags.size(), block.leaps.size(),
                       block.times.size(), block.types.size(), block.names.size()}) {
    put_u32(out, static_cast<uint32_t>(count));
  }
  for (int64_t time : block.times) put_time(out, time, width);
  for (uint8_t kind : block.kinds) out += static_cast<char>(kind);
  for (const Type& type : block.types) {
    put_u32(out, static_cast<uint32_t>(type.offset_s));
    out += static_cast<char>(type.summer);
    out += static_cast<char>(type.name_at);
  }
  out += block.names;
  for (int64_t leap : block.leaps) {
    put_time(out, leap, width);
    // Each leap second entry is a time followed by a 4-byte correction, here fixed at 1.
    put_u32(out, 1);
  }
  return out + block.std_flags + block.ut_flags;
}

constexpr char kFooter[] = "\nCET-1CEST,M3.5.0,M10.5.0/3\n";

// A version 2 file: the same block with 32-bit and with 64-bit times, then the rule.
std::string zone_file(const Block& block, const std::string& footer = kFooter) {
  return encode(block, '2', 4) + encode(block, '2', 8) + footer;
}

TEST(TzifCheck, EveryZoneFileOfTheSystemIsSound) {
  int checked = 0;
  std::error_code error;
  // The error code makes a missing or unreadable folder end the loop without an exception; the
  // test is then skipped if nothing was checked.
  for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/zoneinfo", error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file()) continue;
    std::ifstream file(it->path(), std::ios::binary);
    const std::string data{std::istreambuf_iterator<char>(file), {}};
    // The folder also holds files of other kinds, such as text tables, which are passed over by
    // their first four bytes.
    if (data.compare(0, 4, "TZif") != 0) continue;
    EXPECT_TRUE(is_sound_tzif(data)) << it->path();
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no zone files here";
}

TEST(TzifCheck, WholeFilesOfEachVersionAreSound) {
  const Block block;
  // A version 1 file is a single block with 32-bit times and no closing rule.
  EXPECT_TRUE(is_sound_tzif(encode(block, '\0', 4)));
  EXPECT_TRUE(is_sound_tzif(zone_file(block)));
  EXPECT_TRUE(is_sound_tzif(zone_file(block, "\n\n")));  // no rule after the table
  // A zone that never changes has no times and just one type.
  Block single;
  single.times.clear();
  single.kinds.clear();
  single.types = {{0, 0, 0}};
  single.names = std::string("UTC\0", 4);
  EXPECT_TRUE(is_sound_tzif(zone_file(single, "\nUTC0\n")));
  Block flagged;
  // Flag tables hold one byte for each type, hence two bytes for the two default types.
  flagged.std_flags = std::string("\1\0", 2);
  flagged.ut_flags = std::string("\1\0", 2);
  flagged.leaps = {1000, 2000};
  EXPECT_TRUE(is_sound_tzif(zone_file(flagged)));
}

// Each a fault the C library's reader trusts a file not to have.
TEST(TzifCheck, DamagedFilesAreRefused) {
  struct Case {
    const char* what;
    std::function<void(Block&)> damage;
  };
  const Case cases[] = {
      {"no time type", [](Block& b) { b.types.clear(), b.times.clear(), b.kinds.clear(); }},
      {"no names", [](Block& b) { b.names.clear(); }},
      {"a change to a type that is not there", [](Block& b) { b.kinds[1] = 2; }},
      {"changes out of order", [](Block& b) { b.times = {200, 100}; }},
      {"the same moment twice", [](Block& b) { b.times = {100, 100}; }},
      {"a summer flag of 2", [](Block& b) { b.types[1].summer = 2; }},
      {"a name index past the table", [](Block& b) { b.types[1].name_at = 9; }},
      {"names not ended", [](Block& b) { b.names = std::string("CET\0CEST", 8); }},
      {"the lowest offset", [](Block& b) { b.types[0].offset_s = INT32_MIN; }},
      {"only summer time", [](Block& b) { b.kinds = {1, 1}; }},
      {"two types and no change", [](Block& b) { b.times.clear(), b.kinds.clear(); }},
      {"fewer standard flags than types", [](Block& b) { b.std_flags = std::string(1, '\0'); }},
      {"a flag of 2", [](Block& b) { b.std_flags = std::string("\2\0", 2); }},
      {"universal but not standard", [](Block& b) {
         // Type 0 is marked as universal time while its standard flag is clear, a combination that
         // must be refused.
         b.std_flags = std::string("\0\0", 2), b.ut_flags = std::string("\1\0", 2);
       }},
      {"leap seconds out of order", [](Block& b) { b.leaps = {2000, 1000}; }},
  };
  for (const Case& c : cases) {
    Block block;
    // Each case damages a fresh block, so faults do not add up. The same block is then tried in
    // both file versions.
    c.damage(block);
    EXPECT_FALSE(is_sound_tzif(zone_file(block))) << c.what;
    EXPECT_FALSE(is_sound_tzif(encode(block, '\0', 4))) << c.what << " (version 1)";
  }
}

TEST(TzifCheck, FilesCutOrWithStrayBytesAreRefused) {
  const std::string whole = zone_file(Block{});
  // Tries every shorter length, from nothing at all up to the file without its final newline.
  for (size_t size = 0; size < whole.size(); ++size) {
    EXPECT_FALSE(is_sound_tzif(whole.substr(0, size))) << size << " bytes";
  }
  EXPECT_FALSE(is_sound_tzif(encode(Block{}, '\0', 4) + "x"));
  // The following cases are a line break inside the rule, a rule without its leading newline, two
  // headers that disagree on the version, and a version of 5.
  EXPECT_FALSE(is_sound_tzif(zone_file(Block{}, "\nCET-1\nCEST\n")));
  EXPECT_FALSE(is_sound_tzif(zone_file(Block{}, "CET-1\n")));
  EXPECT_FALSE(is_sound_tzif(encode(Block{}, '2', 4) + encode(Block{}, '3', 8) + kFooter));
  EXPECT_FALSE(is_sound_tzif(encode(Block{}, '5', 4) + encode(Block{}, '5', 8) + kFooter));
  // Counts far beyond the file, as a damaged header gives them.
  std::string huge = whole;
  // The counts start at byte 20, and byte 32 is the top byte of the fourth, the number of times.
  // It turns 2 into 0x7f000002, far more entries than the file can hold.
  huge[32] = '\x7f';
  EXPECT_FALSE(is_sound_tzif(huge));
}

}  // namespace
}  // namespace sim
