// Expansion of one event into its occurrences inside the parser's window:
// rule walks at day granularity, RDATE, EXDATE, and the bounded list.
#include <algorithm>

#include "core/civil_date.h"
#include "weather_calendar/ics_parser.h"

namespace vormelind {
namespace {

constexpr int64_t kMaxWalkPeriods = 100000;
constexpr size_t kMaxInstances = 512;
// After a trim at least 128 remain, so overrides may remove 64 and finish can still fill its 64
// results.
constexpr size_t kKeptAfterTrim = 128;

struct Civil {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
};

Civil civil_of(int64_t day) {
  Civil c;
  civil_from_days(static_cast<int32_t>(day), c.year, c.month, c.day);
  return c;
}

bool month_allowed(const RecurrenceRule& rule, int32_t month) {
  return rule.bymonth == 0 || (rule.bymonth & (1u << month)) != 0;
}

uint8_t weekday_set(const RecurrenceRule& rule) {
  uint8_t set = 0;
  for (size_t i = 0; i < rule.byday_count; ++i) {
    // The ordinal is left out: daily and weekly rules look at the weekday alone.
    set |= static_cast<uint8_t>(1u << rule.byday[i].weekday);
  }
  return set;
}

// A day of a daily walk, tested against the BY parts one by one.
bool daily_candidate(const RecurrenceRule& rule, int64_t day) {
  const Civil c = civil_of(day);
  if (!month_allowed(rule, c.month)) return false;
  if (rule.bymonthday_count > 0) {
    const int32_t month_days = days_in_month(c.year, c.month);
    bool match = false;
    for (size_t i = 0; i < rule.bymonthday_count && !match; ++i) {
      const int32_t v = rule.bymonthday[i];
      // Negative values count from the month's end: -1 in a 30-day month is 30 + 1 - 1 = 30.
      match = (v > 0 ? v : month_days + 1 + v) == c.day;
    }
    if (!match) return false;
  }
  return rule.byday_count == 0 || (weekday_set(rule) & (1u << weekday_of_day(day))) != 0;
}

}  // namespace

uint32_t month_day_mask(int32_t year, int32_t month, const RecurrenceRule& rule,
                        int32_t start_mday) {
  const int32_t month_days = days_in_month(year, month);
  uint32_t by_month_day = 0;
  for (size_t i = 0; i < rule.bymonthday_count; ++i) {
    const int32_t v = rule.bymonthday[i];
    const int32_t d = v > 0 ? v : month_days + 1 + v;
    // A day outside the month is dropped, which also keeps the shift below 32: -31 in a 30-day
    // month gives 0.
    if (d >= 1 && d <= month_days) by_month_day |= 1u << d;
  }
  uint32_t by_day = 0;
  const int32_t first_weekday = weekday_of_day(days_from_civil(year, month, 1));
  for (size_t i = 0; i < rule.byday_count; ++i) {
    const WeekdayEntry& entry = rule.byday[i];
    // First day with the wanted weekday: when the month begins on weekday 3 and the entry is 1, (1
    // - 3 + 7) % 7 = 5 gives day 6.
    const int32_t first = 1 + (entry.weekday - first_weekday + 7) % 7;
    if (entry.ordinal == 0) {
      for (int32_t d = first; d <= month_days; d += 7) by_day |= 1u << d;
    } else if (entry.ordinal > 0) {
      // From first day 6, ordinal 2 gives day 13; ordinal 5 gives 34 and selects nothing.
      const int32_t d = first + 7 * (entry.ordinal - 1);
      if (d <= month_days) by_day |= 1u << d;
    } else {
      // In a 31-day month with first day 6, last is 6 + 7 * 3 = 27, so ordinal -1 gives 27 and -2
      // gives 20.
      const int32_t last = first + 7 * ((month_days - first) / 7);
      const int32_t d = last + 7 * (entry.ordinal + 1);
      if (d >= 1) by_day |= 1u << d;
    }
  }
  if (rule.bymonthday_count > 0 && rule.byday_count > 0) return by_month_day & by_day;
  if (rule.bymonthday_count > 0) return by_month_day;
  if (rule.byday_count > 0) return by_day;
  // A start on the 31st skips shorter months instead of moving to their last day; a yearly 29
  // February likewise recurs in leap years alone.
  return start_mday <= month_days ? 1u << start_mday : 0;
}

// Fills the Expansion once, then sends DTSTART, the rule's days and the RDATEs through
// emit_instance, which does the window, duplicate and EXDATE tests for all three.
void IcsParser::expand(const EventData& event) {
  Expansion x;
  x.event = &event;
  const IcsTime& dtstart = event.dtstart;
  x.all_day = dtstart.kind == IcsTimeKind::Date;
  x.utc_start = dtstart.kind == IcsTimeKind::Utc;
  if (dtstart.kind == IcsTimeKind::Zoned) {
    x.event_rule = zone_rule(dtstart.zone);
  } else if (!x.utc_start) {
    x.event_rule = local_rule_;
  }
  x.start_utc = to_utc(dtstart);
  if (x.all_day) {
    if (event.dtend_valid && event.dtend.kind == IcsTimeKind::Date &&
        event.dtend.day > dtstart.day) {
      // DTEND is exclusive: day 10 to day 12 makes two days.
      x.days = event.dtend.day - dtstart.day;
    } else if (event.duration_valid && event.duration_s >= kSecondsPerDay) {
      x.days = static_cast<int32_t>(event.duration_s / kSecondsPerDay);
    }
  } else if (event.dtend_valid && event.dtend.set && event.dtend.kind != IcsTimeKind::Date) {
    x.secs = std::max<int64_t>(to_utc(event.dtend) - x.start_utc, 0);
  } else if (event.duration_valid) {
    x.secs = std::max<int64_t>(event.duration_s, 0);
  }
  x.first_day = local_day(window_start_, local_rule_);
  // The window end is exclusive; without the - 1 an end at local midnight would take in one more
  // day.
  x.last_day = local_day(window_end_ - 1, local_rule_);
  for (const IcsTime& exdate : event.exdates) {
    if (exdate.kind != IcsTimeKind::Date && exdate.set) x.excluded_utc.push_back(to_utc(exdate));
  }
  const RecurrenceRule& rule = event.rule;
  if (rule.until.set) {
    x.has_until = true;
    x.until_by_day = rule.until.kind == IcsTimeKind::Date || x.all_day;
    x.until_day = rule.until.day;
    x.until_utc = to_utc(rule.until);
  }
  // RDATEs alone also make a series, so an override can remove its DTSTART occurrence;
  // apply_overrides skips whatever is not recurring.
  const bool recurring = rule.freq != RecurrenceFreq::None || !event.rdates.empty();
  // The DTSTART occurrence comes first, whether or not it matches the rule.
  emit_instance(x, dtstart.day, x.start_utc, recurring);
  if (rule.freq != RecurrenceFreq::None) walk_rule(x);
  for (const IcsTime& rdate : event.rdates) {
    if (x.all_day) {
      emit_instance(x, rdate.day, 0, true);
    } else if (rdate.kind != IcsTimeKind::Date) {
      if (!rdate.set) continue;
      const int64_t t = to_utc(rdate);
      // The day is the one in the event's zone: 23:00 UTC at offset +2 h is 82800 + 7200 = 90000
      // seconds, so the next day.
      const int64_t day = floor_divide(t + x.event_rule.offset_at(t), kSecondsPerDay);
      emit_instance(x, static_cast<int32_t>(day), t, true);
    } else {
      const int64_t local = int64_t{rdate.day} * kSecondsPerDay + dtstart.secs;
      emit_instance(x, rdate.day, x.utc_start ? local : x.event_rule.local_to_utc(local), true);
    }
  }
}

void IcsParser::walk_rule(Expansion& x) {
  const RecurrenceRule& rule = x.event->rule;
  const int64_t step = std::max<int64_t>(rule.interval, 1);
  const int64_t length_days = x.all_day ? x.days : x.secs / kSecondsPerDay;
  // A long occurrence can begin well before the window and still reach into it, so its length
  // moves the lower bound back; two more days cover zone offsets.
  const int64_t lo = floor_divide(window_start_, kSecondsPerDay) - 2 - length_days;
  const int64_t hi = floor_divide(window_end_, kSecondsPerDay) + 2;
  const int64_t s = x.event->dtstart.day;
  const Civil start = civil_of(s);
  // Old series start their walk just before the window; with COUNT every
  // occurrence from the start has to be counted.
  const bool skip = rule.count == 0 && s < lo;

  switch (rule.freq) {
    case RecurrenceFreq::Daily: {
      // Rounding down keeps the interval's phase: s = 100, lo = 107 and step 3 give k = 2, so the
      // walk begins at day 106.
      int64_t k = skip ? (lo - s) / step : 0;
      for (int64_t period = 0; period < kMaxWalkPeriods; ++period, ++k) {
        const int64_t day = s + k * step;
        if (day > hi) return;
        // A day that fails the BY parts is not offered and so does not use up COUNT.
        if (daily_candidate(rule, day) && !offer_rule_day(x, day)) return;
      }
      return;
    }
    case RecurrenceFreq::Weekly: {
      const uint8_t weekdays =
          rule.byday_count > 0 ? weekday_set(rule) : static_cast<uint8_t>(1u << weekday_of_day(s));
      const int64_t week_step = 7 * step;
      // Goes back to the week's first day, since the interval counts whole weeks: weekday 3 with
      // wkst 1 goes back two days.
      int64_t week = s - (weekday_of_day(s) - rule.wkst + 7) % 7;
      // Jumps whole steps and stays one step short as a margin: week 0, lo 100 and step 7 give (14
      // - 1) * 7 = 91.
      if (skip && week < lo) week += std::max<int64_t>(0, (lo - week) / week_step - 1) * week_step;
      for (int64_t period = 0; period < kMaxWalkPeriods && week <= hi;
           ++period, week += week_step) {
        for (int32_t i = 0; i < 7; ++i) {
          const int64_t day = week + i;
          if ((weekdays & (1u << ((rule.wkst + i) % 7))) == 0) continue;
          if (!month_allowed(rule, civil_of(day).month)) continue;
          if (!offer_rule_day(x, day)) return;
        }
      }
      return;
    }
    case RecurrenceFreq::Monthly: {
      // Months as one running number let the interval cross years: May 2024 is 2024 * 12 + 4 =
      // 24292, and the loop below turns that back into 2024 and 5.
      int64_t months = int64_t{start.year} * 12 + start.month - 1;
      if (skip) {
        const Civil low = civil_of(lo);
        const int64_t low_months = int64_t{low.year} * 12 + low.month - 1;
        months += std::max<int64_t>(0, (low_months - months) / step - 1) * step;
      }
      for (int64_t period = 0; period < kMaxWalkPeriods; ++period, months += step) {
        const int32_t year = static_cast<int32_t>(floor_divide(months, 12));
        const int32_t month = static_cast<int32_t>(months - int64_t{year} * 12) + 1;
        const int64_t first = days_from_civil(year, month, 1);
        if (first > hi) return;
        if (!month_allowed(rule, month)) continue;
        const uint32_t mask = month_day_mask(year, month, rule, start.day);
        for (int32_t d = 1; d <= 31; ++d) {
          if ((mask & (1u << d)) != 0 && !offer_rule_day(x, first + d - 1)) return;
        }
      }
      return;
    }
    case RecurrenceFreq::Yearly: {
      const uint16_t months =
          rule.bymonth != 0 ? rule.bymonth : static_cast<uint16_t>(1u << start.month);
      int64_t year = start.year;
      if (skip) year += std::max<int64_t>(0, (civil_of(lo).year - year) / step - 1) * step;
      for (int64_t period = 0; period < kMaxWalkPeriods; ++period, year += step) {
        const int32_t y = static_cast<int32_t>(year);
        if (days_from_civil(y, 1, 1) > hi) return;
        for (int32_t month = 1; month <= 12; ++month) {
          if ((months & (1u << month)) == 0) continue;
          const int64_t first = days_from_civil(y, month, 1);
          const uint32_t mask = month_day_mask(y, month, rule, start.day);
          for (int32_t d = 1; d <= 31; ++d) {
            if ((mask & (1u << d)) != 0 && !offer_rule_day(x, first + d - 1)) return;
          }
        }
      }
      return;
    }
    case RecurrenceFreq::None:
      return;
  }
}

// Takes a walk's candidate days, which must come in rising order, because the first one past UNTIL
// or COUNT ends the walk. DTSTART is occurrence 1, so COUNT 3 lets two more through and the next
// candidate returns false.
bool IcsParser::offer_rule_day(Expansion& x, int64_t day) {
  const IcsTime& dtstart = x.event->dtstart;
  if (day <= dtstart.day) return true;  // the DTSTART occurrence was offered already
  int64_t start = 0;
  if (!x.all_day) {
    const int64_t local = day * kSecondsPerDay + dtstart.secs;
    // Converting each day's wall time anew keeps the local hour across a clock change.
    start = x.utc_start ? local : x.event_rule.local_to_utc(local);
  }
  // An occurrence exactly at UNTIL still counts, as both comparisons are strict.
  if (x.has_until && (x.until_by_day ? x.until_day < day : x.until_utc < start)) return false;
  // COUNT counts every candidate, also those the window or an EXDATE removes.
  if (x.event->rule.count != 0 && ++x.occurrences > x.event->rule.count) return false;
  emit_instance(x, static_cast<int32_t>(day), start, true);
  return true;
}

void IcsParser::emit_instance(Expansion& x, int32_t day, int64_t start, bool recurring) {
  // The window first: equal keys always share its verdict, and the set of
  // keys seen stays as small as the window.
  if (x.all_day) {
    // day + days is the exclusive end: with first_day 100, a two-day event from day 98 is out and
    // one from day 99 is in.
    if (int64_t{day} + x.days <= x.first_day || day > x.last_day) return;
  } else {
    // Treats a zero-length event as one second long, so that one exactly at the window start is
    // kept.
    const int64_t end = std::max(start + x.secs, start + 1);
    if (start >= window_end_ || end <= window_start_) return;
  }
  const int64_t key = x.all_day ? day : start;
  if (!x.seen.insert(key).second) return;  // an RDATE equal to a rule occurrence
  for (const IcsTime& exdate : x.event->exdates) {
    // A date EXDATE removes the occurrences of that day at any time of day.
    if (exdate.kind == IcsTimeKind::Date && exdate.day == day) return;
  }
  if (!x.all_day &&
      std::find(x.excluded_utc.begin(), x.excluded_utc.end(), start) != x.excluded_utc.end()) {
    return;
  }
  Instance instance;
  instance.uid_hash = x.event->uid_hash;
  instance.key = key;
  instance.recurring = recurring;
  instance.all_day = x.all_day;
  instance.title = x.event->summary;
  if (x.all_day) {
    instance.start_day = day;
    instance.end_day = day + x.days;
    // All-day events sit at the user's local midnight, whatever their TZID.
    instance.start = local_rule_.local_to_utc(int64_t{day} * kSecondsPerDay);
    instance.end = local_rule_.local_to_utc(int64_t{instance.end_day} * kSecondsPerDay);
  } else {
    instance.start = start;
    instance.end = start + x.secs;
  }
  add_instance(std::move(instance));
}

void IcsParser::add_instance(Instance instance) {
  instances_.push_back(std::move(instance));
  if (instances_.size() > kMaxInstances) {
    // Trims in batches: the 513th entry brings a sort by start, the earliest 128 stay and 385
    // count as dropped. Whatever is cut has 128 others starting no later, so it could not have
    // been among the earliest 128 in the end.
    std::stable_sort(instances_.begin(), instances_.end(),
                     [](const Instance& a, const Instance& b) { return a.start < b.start; });
    stats_.dropped += instances_.size() - kKeptAfterTrim;
    instances_.resize(kKeptAfterTrim);
  }
  note_peak();
}

void IcsParser::note_peak() {
  stats_.peak = std::max<uint64_t>(stats_.peak, deferred_.size() + instances_.size());
}

}  // namespace vormelind
