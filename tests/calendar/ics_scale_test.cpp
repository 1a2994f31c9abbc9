// Rules in other calendar scales (RSCALE) and SKIP: lunar new years, Hebrew anniversaries in a
// leap month, the Ethiopic 13th month, 29 February in other years. The dates expected here were
// read from ICU's calendars and Python's datetime, not from the store.
#include <gtest/gtest.h>

#include "ics_linux.h"
#include "ics_test_support.h"

using namespace icstest;

namespace {

const Calendar calendar{"cal", "Cal", ""};

std::string icsFile(const std::string& start, const std::string& rule) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:s\r\n" + start +
         "\r\nRRULE:" + rule + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The start days (local dates of all-day occurrences, UTC dates else) in [from, to).
std::vector<std::string> days(const std::string& file, const char* from, const char* to,
                              bool* usedUpSeries = nullptr) {
  std::vector<std::string> found;
  for (IcsSeries& series : readIcsSeries(file, calendar, "scale.ics", at(from), at(to))) {
    while (auto next = nextOccurrence(series, at(from), at(to))) {
      const Event& e = occurrenceEvent(series, *next);
      // All-day occurrences start at local midnight in New York, 04:00 or 05:00 UTC that day.
      found.push_back(text(e.startDate).substr(0, e.isAllDay ? 10 : 20));
    }
    if (usedUpSeries) *usedUpSeries = usedUp(series);
  }
  return found;
}

class IcsScaleTest : public ::testing::Test {
 protected:
  void SetUp() override { useTestZone(); }
};

// The cases of RFC 7529's examples, asked for one year or a span of years.
TEST_F(IcsScaleTest, RulesOfOtherScales) {
  struct Case {
    const char* start;
    const char* rule;
    const char* from;
    const char* to;
    std::vector<std::string> expected;
  } cases[] = {
      // Chinese New Year.
      {"DTSTART;VALUE=DATE:20130210",
       "RSCALE=CHINESE;FREQ=YEARLY",
       "2026-01-01T00:00:00",
       "2027-01-01T00:00:00",
       {"2026-02-17"}},
      {"DTSTART;VALUE=DATE:20130210",
       "RSCALE=CHINESE;FREQ=YEARLY",
       "2013-01-01T00:00:00",
       "2019-01-01T00:00:00",
       {"2013-02-10", "2014-01-31", "2015-02-19", "2016-02-08", "2017-01-28", "2018-02-16"}},
      // 8 Adar I 5774; in years without Adar I, 8 Adar (5786: 25 February 2026).
      {"DTSTART;VALUE=DATE:20140208",
       "RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=5L;BYMONTHDAY=8;SKIP=FORWARD",
       "2026-01-01T00:00:00",
       "2027-01-01T00:00:00",
       {"2026-02-25"}},
      {"DTSTART;VALUE=DATE:20140208",
       "RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=5L;BYMONTHDAY=8;SKIP=FORWARD",
       "2014-01-01T00:00:00",
       "2018-01-01T00:00:00",
       {"2014-02-08", "2015-02-27", "2016-02-17", "2017-03-06"}},
      // BACKWARD: 8 Shevat in years without Adar I; OMIT: leap years only.
      {"DTSTART;VALUE=DATE:20140208",
       "RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=5L;BYMONTHDAY=8;SKIP=BACKWARD",
       "2014-01-01T00:00:00",
       "2018-01-01T00:00:00",
       {"2014-02-08", "2015-01-28", "2016-02-17", "2017-02-04"}},
      {"DTSTART;VALUE=DATE:20140208",
       "RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=5L;BYMONTHDAY=8",
       "2014-01-01T00:00:00",
       "2020-01-01T00:00:00",
       {"2014-02-08", "2016-02-17", "2019-02-13"}},
      // 30 Adar I: FORWARD goes on to Adar, which has 29 days, and so on to 1 Nisan.
      {"DTSTART;VALUE=DATE:20140302",
       "RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=5L;BYMONTHDAY=30;SKIP=FORWARD",
       "2014-01-01T00:00:00",
       "2016-01-01T00:00:00",
       {"2014-03-02", "2015-03-21"}},
      // The Ethiopic 13th month, Pagume, every year on its first day.
      {"DTSTART;VALUE=DATE:20130906",
       "RSCALE=ETHIOPIC;FREQ=MONTHLY;BYMONTH=13",
       "2026-01-01T00:00:00",
       "2027-01-01T00:00:00",
       {"2026-09-06"}},
      // 29 February in the other years: 1 March, 28 February, or none.
      {"DTSTART;VALUE=DATE:20120229",
       "RSCALE=GREGORIAN;FREQ=YEARLY;SKIP=FORWARD",
       "2012-01-01T00:00:00",
       "2017-01-01T00:00:00",
       {"2012-02-29", "2013-03-01", "2014-03-01", "2015-03-01", "2016-02-29"}},
      {"DTSTART;VALUE=DATE:20120229",
       "RSCALE=GREGORIAN;FREQ=YEARLY;SKIP=BACKWARD",
       "2012-01-01T00:00:00",
       "2017-01-01T00:00:00",
       {"2012-02-29", "2013-02-28", "2014-02-28", "2015-02-28", "2016-02-29"}},
      {"DTSTART;VALUE=DATE:20120229",
       "RSCALE=GREGORIAN;FREQ=YEARLY;SKIP=OMIT",
       "2012-01-01T00:00:00",
       "2017-01-01T00:00:00",
       {"2012-02-29", "2016-02-29"}},
      {"DTSTART;VALUE=DATE:20120229",
       "RSCALE=GREGORIAN;FREQ=YEARLY",
       "2012-01-01T00:00:00",
       "2017-01-01T00:00:00",
       {"2012-02-29", "2016-02-29"}},
      // Monthly on the 31st with times of day: short months give their last day, or the first
      // of the next month.
      {"DTSTART:20150131T090000Z",
       "RSCALE=GREGORIAN;FREQ=MONTHLY;SKIP=BACKWARD;COUNT=4",
       "2015-01-01T00:00:00",
       "2016-01-01T00:00:00",
       {"2015-01-31T09:00:00Z", "2015-02-28T09:00:00Z", "2015-03-31T09:00:00Z",
        "2015-04-30T09:00:00Z"}},
      {"DTSTART:20150131T090000Z",
       "RSCALE=GREGORIAN;FREQ=MONTHLY;SKIP=FORWARD;COUNT=4",
       "2015-01-01T00:00:00",
       "2016-01-01T00:00:00",
       {"2015-01-31T09:00:00Z", "2015-03-01T09:00:00Z", "2015-03-31T09:00:00Z",
        "2015-05-01T09:00:00Z"}},
      // The Islamic month of Ramadan begins (tabular calendar): 1 Ramadan 1447 is 18 February 2026.
      {"DTSTART;VALUE=DATE:20130709",
       "RSCALE=ISLAMIC-CIVIL;FREQ=YEARLY;BYMONTH=9",
       "2026-01-01T00:00:00",
       "2027-01-01T00:00:00",
       {"2026-02-18"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(days(icsFile(c.start, c.rule), c.from, c.to), c.expected) << c.rule << " " << c.from;
}

// The answer for any part of a year is the year's answer cut to it: a rule of another scale
// depends on nothing but its periods, whichever the walk starts from.
TEST_F(IcsScaleTest, AnswersDoNotDependOnTheRange) {
  std::vector<CalendarFolder> folders = {{&calendar, ICS_DATA_DIR "/recurrence/other-scales"}};
  auto overlaps = [](const Event& e, Instant from, Instant to) {
    return *e.startDate < to && (*e.endDate > from || *e.startDate >= from);
  };
  using std::chrono::days, std::chrono::hours;
  for (int year : {2014, 2015, 2026}) {
    Instant from = at(std::to_string(year) + "-01-01T00:00:00");
    Instant to = at(std::to_string(year + 1) + "-01-01T00:00:00");
    std::vector<Event> wide = collect(from, to, folders);
    EXPECT_GT(wide.size(), 40u) << year;
    std::vector<std::pair<Instant, Instant>> parts;
    for (Instant start = from; start < to; start += days(30))
      parts.push_back({start, std::min(to, start + days(30))});
    for (Instant odd = from + hours(5); odd + days(9) < to; odd += days(37) + hours(7))
      parts.push_back({odd, odd + days(9) + hours(13)});
    for (auto [start, end] : parts) {
      std::vector<Event> cut;
      for (const Event& e : wide)
        if (overlaps(e, start, end)) cut.push_back(e);
      EXPECT_EQ(rows(collect(start, end, folders)), rows(cut))
          << text(start) << " to " << text(end);
    }
  }
}

// A name that is no calendar scale, or one that is not read, leaves DTSTART alone, as before.
TEST_F(IcsScaleTest, UnknownScalesGiveTheirStartOnly) {
  for (const char* rule : {"RSCALE=MARTIAN;FREQ=YEARLY", "RSCALE=DANGI;FREQ=YEARLY",
                           "RSCALE=ISO8601;FREQ=YEARLY", "FREQ=YEARLY;BYMONTH=5L"})
    EXPECT_EQ(days(icsFile("DTSTART;VALUE=DATE:20130210", rule), "2013-01-01T00:00:00",
                   "2020-01-01T00:00:00"),
              std::vector<std::string>{"2013-02-10"})
        << rule;
}

// Rules of a scale that never or seldom match cost bounded work, as other rules do: the walk
// counts each lookup in ICU's calendars, and ends where its work is spent.
TEST_F(IcsScaleTest, RulesThatNeverMatchCostBoundedWork) {
  for (const char* rule : {"RSCALE=CHINESE;FREQ=MONTHLY;BYMONTH=12L;BYMONTHDAY=30;COUNT=3",
                           "RSCALE=HEBREW;FREQ=SECONDLY;BYMONTH=13;COUNT=3",
                           "RSCALE=ISLAMIC-CIVIL;FREQ=YEARLY;BYYEARDAY=356;COUNT=3"}) {
    bool spent = false;
    auto found = days(icsFile("DTSTART:19000101T000000Z", rule), "9990-01-01T00:00:00",
                      "9991-01-01T00:00:00", &spent);
    EXPECT_TRUE(found.empty()) << rule;
    EXPECT_TRUE(spent) << rule;
  }
}

}  // namespace
