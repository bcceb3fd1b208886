/*
 * Turns the journal record into its stored JSON document and back. Writing goes field by field,
 * with write_journal_day() shared by today's row and the history rows. Reading is strict about
 * syntax, the top-level object and the version, but lenient about single fields, which fall back
 * to defaults. from_json() fills a separate record and assigns it at the end, so a failure leaves
 * the current journal as it was. Counter arrays are stored by position, so the JournalCounter
 * order is part of the format.
 */
#include "core/journal_document.h"

#include <algorithm>

#include "core/json.h"

namespace vormelind {
namespace {

// Reported for valid JSON that is no object or has another version; syntax errors carry the
// parser's own name.
constexpr const char* kNotAJournal = "not a journal (v1)";
constexpr int32_t kLastFirstMinute = 1439;
constexpr int32_t kLastUsualStartX16 = 23039;  // 1439 minutes and 15 sixteenths
constexpr uint32_t kUnlockedMask = 0xff;       // the accessory table's eight rows

// Wide fields keep only their low bits, the way a narrower stored value
// would have been written.
uint16_t read_low16(const Json* value, uint16_t fallback = 0) {
  int32_t v = 0;
  return json_get_integer(value, v) ? static_cast<uint16_t>(v) : fallback;
}

int32_t read_day(const Json* value) {
  int32_t v = 0;
  return json_get_integer(value, v) ? v : kNoDay;
}

uint32_t read_unsigned(const Json* value) {
  uint32_t v = 0;
  return json_get_unsigned(value, v) ? v : 0;
}

// A value outside the range is replaced by the fallback, not clamped to the nearer end.
int32_t read_in_range(const Json* value, int32_t min, int32_t max, int32_t fallback) {
  int32_t v = 0;
  return json_get_integer(value, v) && v >= min && v <= max ? v : fallback;
}

// Elements past the array's end or of the wrong kind keep their zero.
template <typename T, size_t N, typename Reader>
void read_array(const Json* value, std::array<T, N>& out, Reader read) {
  if (!json_is_array(value)) return;
  const size_t n = std::min(value->size(), N);
  for (size_t i = 0; i < n; ++i) out[i] = read(&(*value)[i]);
}

template <typename Values>
Json array_of(const Values& values) {
  Json out = Json::array();
  for (const auto& v : values) out.push_back(v);
  return out;
}

}  // namespace

void write_journal_day(const JournalDay& row, Json& object) {
  object["day"] = row.day;
  object["c"] = array_of(row.counters);
  object["first"] = row.first;
  object["wx"] = row.weather_kinds;
  object["gain"] = row.gain;
}

// Only "day" is required. The fields are collected in a local row, so a failed read leaves the
// caller's row intact, which from_json() relies on.
bool read_journal_day(const Json& object, JournalDay& row) {
  int32_t day = 0;
  if (!json_get_integer(json_member(object, "day"), day)) return false;
  JournalDay read = JournalDay::empty(day);
  if (const Json* counters = json_member(object, "c"); json_is_array(counters)) {
    const size_t n = std::min<size_t>(counters->size(), kJournalCounterCount);
    for (size_t i = 0; i < n; ++i) read.counters[i] = read_low16(&(*counters)[i]);
  }
  // The stored -1 of a day without a visit is outside the range and so comes back as -1 through
  // the fallback.
  read.first = static_cast<int16_t>(read_in_range(json_member(object, "first"), 0,
                                                  kLastFirstMinute, -1));
  read.weather_kinds = read_low16(json_member(object, "wx"));
  read.gain = static_cast<uint8_t>(read_low16(json_member(object, "gain")));
  row = read;
  return true;
}

std::string Journal::to_json() const {
  Json doc = Json::object();
  doc["v"] = kJournalFormatVersion;
  Json today_object = Json::object();
  write_journal_day(today, today_object);
  doc["today"] = std::move(today_object);
  Json hist = Json::array();
  for (const JournalDay& row : history) {
    // Unfilled slots are left out, while today's row is written even when its day is unknown, as
    // it may already hold counts.
    if (row.day == kNoDay) continue;
    Json row_object = Json::object();
    write_journal_day(row, row_object);
    hist.push_back(std::move(row_object));
  }
  doc["hist"] = std::move(hist);
  doc["total"] = array_of(totals);
  doc["days"] = days;
  doc["streak"] = streak;
  doc["best"] = best;
  doc["last"] = last;
  doc["since"] = since;
  doc["wx"] = weather_kinds;
  doc["stroke_h"] = array_of(stroke_hours);
  doc["start"] = array_of(usual_start_x16);
  doc["start_n"] = array_of(usual_start_samples);
  doc["bond"] = bond;
  doc["decay"] = decay;
  doc["unlocked"] = unlocked;
  doc["review"] = review;
  return json_write(doc);
}

bool Journal::from_json(std::string_view text, std::string& error) {
  Json doc;
  if (const JsonError e = json_parse(text, doc); e != JsonError::None) {
    error = json_error_name(e);
    return false;
  }
  int32_t version = 0;
  if (!doc.is_object() || !json_get_integer(json_member(doc, "v"), version) ||
      version != kJournalFormatVersion) {
    error = kNotAJournal;
    return false;
  }

  Journal read;
  if (const Json* row = json_member(doc, "today"); json_is_object(row)) {
    // The result can be ignored: on failure read.today simply stays the reset row.
    read_journal_day(*row, read.today);
  }
  if (const Json* hist = json_member(doc, "hist"); json_is_array(hist)) {
    size_t filled = 0;
    for (const Json& element : *hist) {
      if (filled == read.history.size()) break;
      // A bad element does not use up a slot: good, bad, good fills history[0] and history[1], in
      // stored order.
      if (element.is_object() && read_journal_day(element, read.history[filled])) ++filled;
    }
  }
  read_array(json_member(doc, "total"), read.totals, read_unsigned);
  read.days = read_unsigned(json_member(doc, "days"));
  read.streak = read_low16(json_member(doc, "streak"));
  read.best = read_low16(json_member(doc, "best"));
  read.last = read_day(json_member(doc, "last"));
  read.since = read_day(json_member(doc, "since"));
  read.weather_kinds = read_low16(json_member(doc, "wx"));
  // The lambda is needed because the default argument of read_low16 is lost when the function is
  // passed as a pointer.
  read_array(json_member(doc, "stroke_h"), read.stroke_hours,
             [](const Json* v) { return read_low16(v); });
  read_array(json_member(doc, "start"), read.usual_start_x16,
             [](const Json* v) { return read_in_range(v, 0, kLastUsualStartX16, 0); });
  read_array(json_member(doc, "start_n"), read.usual_start_samples,
             [](const Json* v) { return read_low16(v); });
  // Clamped from the full value: 70000 becomes 1000, where keeping the low 16 bits would give
  // 4464.
  read.bond = static_cast<uint16_t>(
      std::min<uint32_t>(read_unsigned(json_member(doc, "bond")), kBondMax));
  read.decay = read_day(json_member(doc, "decay"));
  read.unlocked = read_unsigned(json_member(doc, "unlocked")) & kUnlockedMask;
  read.review = read_day(json_member(doc, "review"));
  // Restores the rule that best is at least the streak, which first_visit() keeps at run time.
  read.best = std::max(read.best, read.streak);

  // The save time is not in the document, so it is carried over. The assignment also lowers dirty
  // and save_soon, as a freshly loaded record has nothing to save.
  read.last_save_ms = last_save_ms;
  *this = read;
  return true;
}

}  // namespace vormelind
