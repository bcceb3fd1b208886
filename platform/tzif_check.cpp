#include "platform/tzif_check.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace sim {

namespace {

constexpr std::string_view kTzifMagic = "TZif";
constexpr size_t kTzifHeaderBytes = 44;
constexpr size_t kTypeRecordBytes = 6;  // offset, summer flag, name index
constexpr size_t kVersion1TimeBytes = 4;
constexpr size_t kVersion2TimeBytes = 8;

struct TzifHeader {
  char version = 0;
  uint64_t ut_flags = 0;   // isutcnt
  uint64_t std_flags = 0;  // isstdcnt
  uint64_t leaps = 0;
  uint64_t transitions = 0;
  uint64_t types = 0;
  uint64_t name_bytes = 0;  // charcnt
};

uint32_t read_u32(std::string_view data, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(data[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(data[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(data[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(data[at + 3]));
}

int64_t read_time(std::string_view data, size_t at, size_t width) {
  if (width == kVersion1TimeBytes) return static_cast<int32_t>(read_u32(data, at));
  const uint64_t high = read_u32(data, at);
  return static_cast<int64_t>(high << 32 | read_u32(data, at + 4));
}

bool read_header(std::string_view data, size_t at, TzifHeader& header) {
  if (data.size() - at < kTzifHeaderBytes || data.substr(at, 4) != kTzifMagic) return false;
  header.version = data[at + 4];
  if (header.version != '\0' && (header.version < '2' || header.version > '4')) return false;
  header.ut_flags = read_u32(data, at + 20);
  header.std_flags = read_u32(data, at + 24);
  header.leaps = read_u32(data, at + 28);
  header.transitions = read_u32(data, at + 32);
  header.types = read_u32(data, at + 36);
  header.name_bytes = read_u32(data, at + 40);
  return true;
}

// Counts are 32 bits each, so the sum cannot overflow 64 bits.
uint64_t block_bytes(const TzifHeader& header, size_t time_width) {
  return header.transitions * (time_width + 1) + header.types * kTypeRecordBytes +
         header.name_bytes + header.leaps * (time_width + 4) + header.std_flags +
         header.ut_flags;
}

bool flags_sound(std::string_view flags, std::string_view ut_flags) {
  for (size_t i = 0; i < flags.size(); ++i) {
    if (flags[i] != 0 && flags[i] != 1) return false;
  }
  for (size_t i = 0; i < ut_flags.size(); ++i) {
    if (ut_flags[i] != 0 && ut_flags[i] != 1) return false;
    // A time given in UT is also given in standard time.
    if (ut_flags[i] == 1 && !flags.empty() && flags[i] != 1) return false;
  }
  return true;
}

// The block the C library computes with; `data` holds it and no more.
bool block_sound(std::string_view data, const TzifHeader& header, size_t width) {
  // A file without a time type or without a name has nothing to say, and
  // the C library reads its first entry all the same.
  if (header.types == 0 || header.name_bytes == 0) return false;
  if (header.ut_flags != 0 && header.ut_flags != header.types) return false;
  if (header.std_flags != 0 && header.std_flags != header.types) return false;
  const size_t count = header.transitions;
  const std::string_view kinds = data.substr(count * width, count);
  const std::string_view types = data.substr(count * (width + 1), header.types * kTypeRecordBytes);
  const std::string_view names = data.substr(count * (width + 1) + types.size(), header.name_bytes);
  size_t at = count * (width + 1) + types.size() + names.size();
  for (size_t i = 1; i < count; ++i) {
    if (read_time(data, i * width, width) <= read_time(data, (i - 1) * width, width)) return false;
  }
  bool reaches_standard_time = header.types == 1;
  for (size_t i = 0; i < count; ++i) {
    const auto kind = static_cast<uint8_t>(kinds[i]);
    if (kind >= header.types) return false;
    if (types[kind * kTypeRecordBytes + 4] == 0) reaches_standard_time = true;
  }
  // Without a change into standard time the C library has no standard name
  // and asserts that the file has a single type.
  if (!reaches_standard_time) return false;
  for (size_t i = 0; i < header.types; ++i) {
    const std::string_view type = types.substr(i * kTypeRecordBytes, kTypeRecordBytes);
    const auto offset = static_cast<int32_t>(read_u32(type, 0));
    if (offset == std::numeric_limits<int32_t>::min()) return false;
    if (type[4] != 0 && type[4] != 1) return false;
    if (static_cast<uint8_t>(type[5]) >= header.name_bytes) return false;
  }
  // Every name, wherever its index points, ends inside the table.
  if (names.back() != '\0') return false;
  int64_t last_leap = std::numeric_limits<int64_t>::min();
  for (size_t i = 0; i < header.leaps; ++i, at += width + 4) {
    const int64_t occurs = read_time(data, at, width);
    if (i > 0 && occurs <= last_leap) return false;
    last_leap = occurs;
  }
  const std::string_view std_flags = data.substr(at, header.std_flags);
  return flags_sound(std_flags, data.substr(at + std_flags.size(), header.ut_flags));
}

// "\n<rule>\n", the rule one line, possibly empty.
bool footer_sound(std::string_view footer) {
  return footer.size() >= 2 && footer.front() == '\n' && footer.back() == '\n' &&
         footer.substr(1, footer.size() - 2).find('\n') == std::string_view::npos;
}

}  // namespace

bool is_sound_tzif(std::string_view data) {
  TzifHeader first;
  if (!read_header(data, 0, first)) return false;
  const uint64_t first_bytes = block_bytes(first, kVersion1TimeBytes);
  if (first_bytes > data.size() - kTzifHeaderBytes) return false;
  if (first.version == '\0') {
    if (kTzifHeaderBytes + first_bytes != data.size()) return false;
    return block_sound(data.substr(kTzifHeaderBytes), first, kVersion1TimeBytes);
  }
  // Version 2 and later: the C library skips the first block and reads the
  // second, with 64-bit times, and the rule line after it.
  const size_t second_at = kTzifHeaderBytes + first_bytes;
  TzifHeader second;
  if (!read_header(data, second_at, second) || second.version != first.version) return false;
  const size_t data_at = second_at + kTzifHeaderBytes;
  const uint64_t second_bytes = block_bytes(second, kVersion2TimeBytes);
  if (second_bytes > data.size() - data_at) return false;
  return block_sound(data.substr(data_at, second_bytes), second, kVersion2TimeBytes) &&
         footer_sound(data.substr(data_at + second_bytes));
}

}  // namespace sim
