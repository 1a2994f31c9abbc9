/*
 * Checks both directions of the instant text: reading a date with an offset into a millisecond
 * instant, and writing an instant as UTC. Expected instants are computed from calendar fields with
 * std::chrono, so the reading table does not lean on the writer. The last test joins the two
 * directions in a round trip and compares the text with gmtime_r as an independent calendar.
 */
#include "instant_text.h"

#include <gtest/gtest.h>

#include <ctime>
#include <random>

namespace {

using std::chrono::milliseconds;
using namespace std::chrono_literals;

// Adds the time of day to the day's midnight in UTC. Nothing is range-checked here, so callers
// must pass fields that exist in the calendar.
Instant at(int year, unsigned month, unsigned day, int hour, int minute, int second, int ms = 0) {
  return std::chrono::sys_days{std::chrono::year{year} / std::chrono::month{month} /
                               std::chrono::day{day}} +
         std::chrono::hours{hour} + std::chrono::minutes{minute} + std::chrono::seconds{second} +
         milliseconds{ms};
}

struct ParseCase {
  std::optional<std::string> text;
  // Empty when the text must be rejected.
  std::optional<Instant> instant;
};

// Both reading forms are read with their offset applied; anything else gives no instant.
TEST(ParseDateTest, ReadsBothFormsAndRejectsTheRest) {
  // Several rows name this one instant, since the offset is subtracted: 09:00 at -05:30 is 09:00 +
  // 5:30 = 14:30Z, and 00:30 on the 6th at +10:00 is 14:30Z on the 5th.
  const Instant halfPastTwo = at(2024, 3, 5, 14, 30, 0);
  const ParseCase cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"2024-03-05T14:30:00Z", halfPastTwo},
      {"2024-03-05T14:30:00.000Z", halfPastTwo},
      {"2024-03-05T15:30:00.250+01:00", halfPastTwo + 250ms},
      {"2024-03-05T15:30:00+01:00", halfPastTwo},
      {"2024-03-05T09:00:00-05:30", halfPastTwo},
      {"2024-03-05T14:30:00.5Z", halfPastTwo + 500ms},
      {"2024-03-05T14:30:00.123456789Z", halfPastTwo + 123ms},
      {"2024-03-06T00:30:00+10:00", halfPastTwo},
      {"2024-02-29T00:00:00Z", at(2024, 2, 29, 0, 0, 0)},
      {"0001-01-01T00:00:00Z", at(1, 1, 1, 0, 0, 0)},
      {"9999-12-31T23:59:59.999Z", at(9999, 12, 31, 23, 59, 59, 999)},
      {"2024-03-05", std::nullopt},
      {"2024-03-05T14:30:00", std::nullopt},
      {"2024-03-05T14:30Z", std::nullopt},
      {" 2024-03-05T14:30:00Z", std::nullopt},
      {"2024-03-05T14:30:00Z ", std::nullopt},
      {"2024-03-05 14:30:00Z", std::nullopt},
      {"2024-03-05t14:30:00Z", std::nullopt},
      {"2024-03-05T14:30:00z", std::nullopt},
      {"2024-03-05T14:30:00.Z", std::nullopt},
      {"2024-03-05T14:30:00.1234567890Z", std::nullopt},
      {"2024-03-05T14:30:00+0100", std::nullopt},
      {"2024-03-05T14:30:00+01", std::nullopt},
      {"2024-03-05T14:30:00+24:00", std::nullopt},
      {"2024-03-05T24:00:00Z", std::nullopt},
      {"2024-03-05T14:60:00Z", std::nullopt},
      {"2024-03-05T14:30:60Z", std::nullopt},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2024-13-01T00:00:00Z", std::nullopt},
      {"2024-00-01T00:00:00Z", std::nullopt},
      {"2024-04-31T00:00:00Z", std::nullopt},
      {"+2024-03-05T14:30:00Z", std::nullopt},
      {"2024-3-05T14:30:00Z", std::nullopt},
      {"２０24-03-05T14:30:00Z", std::nullopt},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(parseDate(c.text), c.instant) << *c.text;
}

// The written form is UTC with three fraction digits and "Z", 24 characters.
TEST(FormatDateTest, WritesUTCWithMilliseconds) {
  EXPECT_EQ(formatDate(at(2024, 3, 5, 14, 30, 0)), "2024-03-05T14:30:00.000Z");
  EXPECT_EQ(formatDate(*parseDate("2024-03-05T15:30:00+01:00")), "2024-03-05T14:30:00.000Z");
  EXPECT_EQ(formatDate(at(1, 1, 1, 0, 0, 0)), "0001-01-01T00:00:00.000Z");
  EXPECT_EQ(formatDate(at(9999, 12, 31, 23, 59, 59, 999)), "9999-12-31T23:59:59.999Z");
  // This instant is -999 ms from the epoch, so the second must be rounded down to -1, leaving a
  // fraction of 001.
  EXPECT_EQ(formatDate(at(1969, 12, 31, 23, 59, 59, 1)), "1969-12-31T23:59:59.001Z");
  EXPECT_EQ(formatDate(Instant{}), "1970-01-01T00:00:00.000Z");
  // The offset moves 00:30 back to 23:30 of the previous day, out of year 0000, and the written
  // year then carries a sign.
  EXPECT_EQ(formatDate(*parseDate("0000-01-01T00:30:00+01:00")), "-0001-12-31T23:30:00.000Z");
  EXPECT_EQ(formatDate(*parseDate("9999-12-31T23:30:00-01:00")), "+10000-01-01T00:30:00.000Z");
}

// Instants beyond the calendar's years are written at its ends instead of overflowing.
TEST(FormatDateTest, WritesExtremeInstantsAtTheEnds) {
  // 32767 is the largest year std::chrono::year can hold.
  EXPECT_EQ(formatDate(Instant::max()), "+32767-12-31T23:59:59.999Z");
  EXPECT_EQ(formatDate(Instant::min()), "-32767-01-01T00:00:00.000Z");
}

// Every written text reads back to its instant, and its fields agree with the C library's
// UTC calendar, for instants spread over the years 0001 to 9999.
TEST(FormatDateTest, RoundTripsAndAgreesWithGmtime) {
  const auto first = at(1, 1, 1, 0, 0, 0).time_since_epoch().count();
  const auto last = at(9999, 12, 31, 23, 59, 59, 999).time_since_epoch().count();
  // The fixed seed makes a failing run repeatable.
  std::mt19937_64 random(20240305);
  std::uniform_int_distribution<long long> pick(first, last);
  for (int i = 0; i < 200000; ++i) {
    // The first two rounds take the exact ends of the range, which random picks would hardly ever
    // hit.
    Instant instant{milliseconds{i < 2 ? (i == 0 ? first : last) : pick(random)}};
    std::string text = formatDate(instant);
    ASSERT_EQ(text.size(), 24u) << text;
    ASSERT_EQ(parseDate(text), instant) << text;
    auto ms = instant.time_since_epoch().count();
    // Rounds down before the epoch, where plain division would round towards zero: -1 ms gives (-1
    // - 999) / 1000 = -1, not 0.
    std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm fields{};
    ASSERT_TRUE(gmtime_r(&seconds, &fields));
    char expected[96];
    // With seconds rounded down the remainder stays within 0 to 999: -1 ms gives -1 + 1000 = 999.
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ",
                  fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                  fields.tm_min, fields.tm_sec, static_cast<long long>(ms - seconds * 1000LL));
    ASSERT_EQ(text, expected);
  }
}

}  // namespace
