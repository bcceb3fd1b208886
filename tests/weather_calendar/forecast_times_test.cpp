/*
 * Checks the two readers that turn date texts into seconds since 1970: the HTTP date form and the
 * ISO form ending in Z. Both return false for a text they refuse, null included, and then leave
 * the output untouched, which the marker value 42 shows.
 */
#include "weather_calendar/forecast_times.h"

#include <gtest/gtest.h>

namespace vormelind {
namespace {

TEST(ParseHttpDate, ReadsTheRfc1123Form) {
  int64_t out = 0;
  ASSERT_TRUE(parse_http_date("Tue, 15 Nov 1994 08:12:31 GMT", out));
  EXPECT_EQ(out, 784887151);
  // Second 60 is accepted as a leap second and simply added: 1714564800 + 60, the same instant as
  // 12:01:00. Second 61 is refused below.
  ASSERT_TRUE(parse_http_date("Wed, 01 May 2024 12:00:60 GMT", out));
  EXPECT_EQ(out, 1714564860);
}

TEST(ParseHttpDate, RefusesOtherFormsAndLeavesTheOutputAlone) {
  const char* refused[] = {
      "Tue, 15 Nov 1994 08:12:31 UTC",   "Tue, 15 nov 1994 08:12:31 GMT",
      "Tue, 32 Nov 1994 08:12:31 GMT",   "Tue, 0 Nov 1994 08:12:31 GMT",
      "Tue, 15 Nov 1994 24:00:00 GMT",   "Tue, 15 Nov 1994 08:60:00 GMT",
      "Tue, 15 Nov 1994 08:12:61 GMT",   "Tue, 15 Nov 1994 08:12 GMT",
      "Tuesday, 15-Nov-94 08:12:31 GMT", "",
  };
  for (const char* text : refused) {
    int64_t out = 42;
    EXPECT_FALSE(parse_http_date(text, out)) << text;
    EXPECT_EQ(out, 42) << text;
  }
  int64_t out = 42;
  EXPECT_FALSE(parse_http_date(nullptr, out));
}

TEST(ParseIsoTime, OnlyTheZoneLetterZ) {
  int64_t out = 0;
  ASSERT_TRUE(parse_iso_time("2024-05-01T12:00:00Z", out));
  // 19844 days of 86400 s plus 12 hours of 3600 s.
  EXPECT_EQ(out, 1714564800);
  // An offset, a missing zone, a space instead of T, missing seconds, and month or day out of
  // range are each refused.
  const char* refused[] = {"2024-05-01T12:00:00+02:00", "2024-05-01T12:00:00",
                           "2024-13-01T12:00:00Z",      "2024-05-01 12:00:00Z",
                           "2024-05-01T12:00Z",         "2024-05-00T12:00:00Z"};
  for (const char* text : refused) {
    out = 42;
    EXPECT_FALSE(parse_iso_time(text, out)) << text;
    EXPECT_EQ(out, 42);
  }
  EXPECT_FALSE(parse_iso_time(nullptr, out));
}

}  // namespace
}  // namespace vormelind
