/*
 * Feeds argument lists to parse_options and checks the options it returns and the fixed clock it
 * sets through its third argument. Most tests go through one helper that puts a program name in
 * front and hands back both results together. The cases pin down what bad input does: a port falls
 * back to the default, other numbers are clamped, and a bad time turns the fixed clock off.
 */
#include "desktop/process/options.h"

#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

namespace tavik {
namespace {

// The options and what they did to the fixed clock.
struct Parsed {
  Options options;
  // A copy of the clock's members, since the SimOptions they come from is local to the helper and
  // ends with it.
  struct {
    bool fixed_clock;
    int32_t hour;
    int32_t minute;
  } clock;
};

Parsed parse(std::initializer_list<const char*> args) {
  // The program name takes the first place, as in main, so the arguments under test start at index
  // 1.
  std::vector<const char*> argv{"quillop"};
  argv.insert(argv.end(), args);
  sim::SimOptions clock;
  Parsed parsed;
  parsed.options = parse_options(static_cast<int>(argv.size()), argv.data(), clock);
  parsed.clock = {clock.fixed_clock, clock.hour, clock.minute};
  return parsed;
}

TEST(Options, DefaultsWithoutArguments) {
  Parsed parsed = parse({});
  EXPECT_EQ(parsed.options.port, kDefaultPort);
  EXPECT_TRUE(parsed.options.data.empty());
  EXPECT_EQ(parsed.options.scale, 0);
  EXPECT_FALSE(parsed.options.has_pos);
  EXPECT_FALSE(parsed.clock.fixed_clock);
}

// Ports 1 to 65000 are kept. Leading space and trailing text are passed over, so " 4000x" gives
// 4000, while a word, a negative number or a missing value gives the default.
TEST(Options, PortOutsideItsRangeGivesTheDefault) {
  struct Case {
    std::vector<const char*> args;
    int32_t port;
  };
  const Case cases[] = {
      {{"--port", "0"}, kDefaultPort},        {{"--port", "65001"}, kDefaultPort},
      {{"--port", "word"}, kDefaultPort},     {{"--port"}, kDefaultPort},
      {{"--port", "65000"}, 65000},           {{"--port", "1"}, 1},
      {{"--port", " 4000x"}, 4000},           {{"--port", "-5"}, kDefaultPort},
      {{"--port", "99999999999999"}, kDefaultPort},
      {{"--port", "4294967297"}, kDefaultPort},  // would wrap to 1
  };
  for (const Case& c : cases) {
    // The arguments are in a vector here, which the helper's initializer list cannot take, so the
    // list is built in place.
    std::vector<const char*> argv{"quillop"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    sim::SimOptions clock;
    Options options = parse_options(static_cast<int>(argv.size()), argv.data(), clock);
    EXPECT_EQ(options.port, c.port) << (c.args.size() > 1 ? c.args[1] : "(none)");
  }
}

// The scale is held to 0 to 10, so 11 gives 10 and -2 gives 0; a negative seed gives 0 and does
// not wrap round.
TEST(Options, NumbersAreClampedAndAPositionNeedsBoth) {
  EXPECT_EQ(parse({"--scale", "11"}).options.scale, 10);
  EXPECT_EQ(parse({"--scale", "-2"}).options.scale, 0);
  EXPECT_EQ(parse({"--scale"}).options.scale, 0);
  EXPECT_EQ(parse({"--scale", "4"}).options.scale, 4);

  EXPECT_EQ(parse({"--seed", "77"}).options.seed, 77u);
  EXPECT_EQ(parse({"--seed", "-3"}).options.seed, 0u);

  // One number without a comma is no position.
  EXPECT_FALSE(parse({"--pos", "120"}).options.has_pos);
  Parsed pos = parse({"--pos", "-40,900"});
  EXPECT_TRUE(pos.options.has_pos);
  EXPECT_EQ(pos.options.x, -40);
  EXPECT_EQ(pos.options.y, 900);
}

TEST(Options, TimeSetsTheFixedClockOnlyForATimeOfDay) {
  Parsed valid = parse({"--time", "07:45"});
  EXPECT_TRUE(valid.clock.fixed_clock);
  EXPECT_EQ(valid.clock.hour, 7);
  EXPECT_EQ(valid.clock.minute, 45);

  for (const char* bad : {"7", "24:00", "-1:30", "12:60", "12:-1", "", "x:y"}) {
    // A good time comes first, so this shows that a bad one later clears the fixed clock and does
    // not leave 07:45 in force.
    Parsed parsed = parse({"--time", "07:45", "--time", bad});
    EXPECT_FALSE(parsed.clock.fixed_clock) << bad;
  }
}

// An option that takes a value takes the next entry whatever it looks like. Here the first
// "--data" swallows "--port", so the port stays at its default and the later "--data" replaces the
// text.
TEST(Options, ValuesAreTakenAsTheyStandAndUnknownEntriesIgnored) {
  Parsed parsed = parse({"--autostart", "--data", "--port", "--lang", "en", "--weather", "rain",
                         "--test", "--no-intro", "--data", "second"});
  EXPECT_EQ(parsed.options.data, "second");  // the last one wins
  EXPECT_EQ(parsed.options.port, kDefaultPort);
  EXPECT_EQ(parsed.options.lang, "en");
  EXPECT_EQ(parsed.options.weather, "rain");
  EXPECT_TRUE(parsed.options.test);
  EXPECT_TRUE(parsed.options.no_intro);

  // "--port" is the value of "--data", which leaves "5000" as an unknown entry that is ignored.
  Parsed swallowed = parse({"--data", "--port", "5000"});
  EXPECT_EQ(swallowed.options.data, "--port");
  EXPECT_EQ(swallowed.options.port, kDefaultPort);

  Parsed modes = parse({"--Version", "--diag", "--quit"});
  EXPECT_FALSE(modes.options.version);  // names compare exactly
  EXPECT_TRUE(modes.options.diag);
  EXPECT_TRUE(modes.options.quit);
}

}  // namespace
}  // namespace tavik
