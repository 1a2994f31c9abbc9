// Recurrence as the user sees it: rules expanded as RFC 5545 says, answers that do not depend
// on the range asked, lengths in days, and overrides of one instance or of all later ones.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "ics_linux.h"
#include "ics_test_support.h"

using namespace icstest;

namespace {

const Calendar calendar{"cal", "Cal", ""};

std::vector<CalendarFolder> fixture(const std::string& name) {
  return {{&calendar, ICS_DATA_DIR "/recurrence/" + name}};
}

bool overlaps(const Event& e, Instant from, Instant to) {
  Instant start = *e.startDate;
  return start < to && (e.endDate.value_or(start) > from || start >= from);
}

// The answer for [from, to) is the answer for any wider range cut to [from, to).
void expectSameAsCut(const std::vector<CalendarFolder>& folders, const std::vector<Event>& wide,
                     Instant from, Instant to) {
  std::vector<Event> cut;
  for (const Event& e : wide)
    if (overlaps(e, from, to)) cut.push_back(e);
  std::vector<std::string> asked = rows(collect(from, to, folders)), expected = rows(cut);
  if (asked == expected) return;
  size_t first = 0;
  while (first < asked.size() && first < expected.size() && asked[first] == expected[first])
    ++first;
  ADD_FAILURE() << text(from) << " to " << text(to) << ": " << asked.size() << " occurrences, "
                << expected.size() << " in the wider answer; first difference: "
                << (first < asked.size() ? asked[first] : "none") << " where the wider gives "
                << (first < expected.size() ? expected[first] : "none");
}

// Every month of a year, and ranges that start and end at odd hours, against the year's answer.
void expectRangeIndependent(const std::vector<CalendarFolder>& folders, int year) {
  Instant from = at(std::to_string(year) + "-01-01T00:00:00");
  Instant to = at(std::to_string(year + 1) + "-01-01T00:00:00");
  std::vector<Event> wide = collect(from, to, folders);
  using std::chrono::days, std::chrono::hours;
  for (Instant month = from; month < to;) {
    std::chrono::year_month_day date{std::chrono::floor<days>(month)};
    Instant next{std::chrono::sys_days(date.year() / date.month() / 1 + std::chrono::months(1))};
    expectSameAsCut(folders, wide, month, next);
    month = next;
  }
  for (Instant odd = from + hours(5); odd + days(9) < to; odd += days(37) + hours(7))
    expectSameAsCut(folders, wide, odd, odd + days(9) + hours(13));
}

// The starts of the occurrences of one event in [from, to), cut to `width` characters of
// their UTC text (10: the date, 16: with hours and minutes).
std::vector<std::string> starts(const std::vector<std::string>& lines, const char* from,
                                const char* to, size_t width = 10) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:r\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  text += "END:VEVENT\r\nEND:VCALENDAR\r\n";
  std::vector<std::string> found;
  for (IcsSeries& series : readIcsSeries(text, calendar, "r.ics", at(from), at(to))) {
    while (auto next = nextOccurrence(series, at(from), at(to)))
      found.push_back(icstest::text(next->start).substr(0, width));
  }
  return found;
}

class IcsRecurrenceTest : public ::testing::Test {
 protected:
  void SetUp() override { useTestZone(); }
};

// A rule every 18 hours in a zone with summer time (defined in the file): its instances keep
// DTSTART's phase on the wall clock, whichever range is asked.
TEST_F(IcsRecurrenceTest, SubDailyPhaseComesFromTheStart) {
  auto folders = fixture("eastern-hourly");
  // 2007-04-09 07:00 plus 275 steps of 18 hours is 1 November 13:00 EDT.
  auto november = rows(collect(at("2007-11-01T00:00:00"), at("2007-12-01T00:00:00"), folders));
  ASSERT_FALSE(november.empty());
  EXPECT_EQ(november[0].substr(0, 70),
            "Every 18 hours | 2007-11-01T17:00:00Z | 2007-11-01T18:00:00Z | 2007-11");
  expectRangeIndependent(folders, 2007);
  expectRangeIndependent(folders, 2008);
}

// Rules whose period is not a day, each asked for over a year and then month by month, must
// agree with themselves; steps over the change of summer time keep the wall clock's phase.
TEST_F(IcsRecurrenceTest, AnswersDoNotDependOnTheRange) {
  const char* rules[] = {"FREQ=HOURLY;INTERVAL=7",
                         "FREQ=MINUTELY;INTERVAL=90",
                         "FREQ=MINUTELY;INTERVAL=7001",
                         "FREQ=HOURLY;INTERVAL=5;BYMINUTE=15,45",
                         "FREQ=HOURLY;INTERVAL=3;BYDAY=SA,SU;BYHOUR=1,2,3,4,5,6,7,8,9",
                         "FREQ=WEEKLY;INTERVAL=4;BYDAY=SU",
                         "FREQ=YEARLY;BYWEEKNO=1,-1;WKST=SU"};
  char folder[] = "/tmp/ics-recurrence-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  for (const char* rule : rules) {
    std::ofstream(std::string(folder) + "/rule.ics", std::ios::binary)
        << "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:u\r\nSUMMARY:" << rule
        << "\r\nDTSTART:20230409T073000\r\nDURATION:PT45M\r\nRRULE:" << rule
        << "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    expectRangeIndependent({{&calendar, folder}}, 2024);
  }
  std::filesystem::remove_all(folder);
}

// BYWEEKNO picks whole weeks (begun on WKST; week 1 holds at least four days of its year), cut
// to the days of each year of the rule; the last days of December may be in week 1 of the next
// year and the first days of January in the last week of the year before.
TEST_F(IcsRecurrenceTest, WeekNumbers) {
  struct Case {
    const char* start;
    const char* rule;
    const char* year;
    std::vector<std::string> expected;
  } cases[] = {
      {"DTSTART;TZID=America/New_York:19970512T090000",
       "FREQ=YEARLY;BYWEEKNO=20",
       "1998",
       {"1998-05-11", "1998-05-12", "1998-05-13", "1998-05-14", "1998-05-15", "1998-05-16",
        "1998-05-17"}},
      {"DTSTART;TZID=America/New_York:19970512T090000",
       "FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO",
       "1999",
       {"1999-05-17"}},
      {"DTSTART:20010101T120000Z",
       "FREQ=YEARLY;BYWEEKNO=1;BYDAY=MO,TU,WE,TH,FR,SA,SU",
       "2002",
       {"2002-01-01", "2002-01-02", "2002-01-03", "2002-01-04", "2002-01-05", "2002-01-06",
        "2002-12-30", "2002-12-31"}},
      {"DTSTART:20010101T120000Z",
       "FREQ=YEARLY;BYWEEKNO=1;WKST=SU",
       "2002",
       {"2002-01-01", "2002-01-02", "2002-01-03", "2002-01-04", "2002-01-05", "2002-12-29",
        "2002-12-30", "2002-12-31"}},
      {"DTSTART:20040101T120000Z",
       "FREQ=YEARLY;BYWEEKNO=-1",
       "2005",
       {"2005-01-01", "2005-01-02", "2005-12-26", "2005-12-27", "2005-12-28", "2005-12-29",
        "2005-12-30", "2005-12-31"}},
      {"DTSTART:20150101T120000Z", "FREQ=YEARLY;BYWEEKNO=53", "2019", {}},
      {"DTSTART:20150101T120000Z",
       "FREQ=YEARLY;BYWEEKNO=53",
       "2020",
       {"2020-12-28", "2020-12-29", "2020-12-30", "2020-12-31"}},
      {"DTSTART:20150101T120000Z",
       "FREQ=YEARLY;BYWEEKNO=53;BYDAY=FR,SA,SU",
       "2016",
       {"2016-01-01", "2016-01-02", "2016-01-03"}},
  };
  for (const Case& c : cases) {
    std::string from = std::string(c.year) + "-01-01T00:00:00";
    std::string to = std::to_string(std::stoi(c.year) + 1) + "-01-01T00:00:00";
    std::vector<std::string> lines = {c.start, std::string("RRULE:") + c.rule};
    EXPECT_EQ(starts(lines, from.c_str(), to.c_str()), c.expected) << c.rule << " in " << c.year;
    // December alone gives what the year gives in December.
    std::string december = std::string(c.year) + "-12-01T00:00:00";
    std::vector<std::string> inDecember;
    for (const std::string& day : c.expected)
      if (day.substr(5, 2) == "12") inDecember.push_back(day);
    EXPECT_EQ(starts(lines, december.c_str(), to.c_str()), inDecember) << c.rule;
  }
}

// The examples of RFC 5545 (section 3.8.5.3) that exercise the expansion: positions in the
// month and the year, BYSETPOS, WKST, limits on each other, invalid dates, sub-daily limits.
TEST_F(IcsRecurrenceTest, RfcExamples) {
  struct Case {
    std::vector<std::string> lines;
    const char* from;
    const char* to;
    size_t width;
    std::vector<std::string> expected;
  } cases[] = {
      {{"DTSTART;TZID=America/New_York:19970805T090000",
        "RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO"},
       "1997-01-01T00:00:00",
       "1998-01-01T00:00:00",
       10,
       {"1997-08-05", "1997-08-10", "1997-08-19", "1997-08-24"}},
      {{"DTSTART;TZID=America/New_York:19970805T090000",
        "RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU"},
       "1997-01-01T00:00:00",
       "1998-01-01T00:00:00",
       10,
       {"1997-08-05", "1997-08-17", "1997-08-19", "1997-08-31"}},
      {{"DTSTART;TZID=America/New_York:19970907T090000",
        "RRULE:FREQ=MONTHLY;COUNT=10;BYDAY=1SU,-1SU"},
       "1997-01-01T00:00:00",
       "1999-01-01T00:00:00",
       10,
       {"1997-09-07", "1997-09-28", "1997-10-05", "1997-10-26", "1997-11-02", "1997-11-30",
        "1997-12-07", "1997-12-28", "1998-01-04", "1998-01-25"}},
      {{"DTSTART;TZID=America/New_York:19970902T090000",
        "EXDATE;TZID=America/New_York:19970902T090000",
        "RRULE:FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13"},
       "1997-01-01T00:00:00",
       "2001-01-01T00:00:00",
       10,
       {"1998-02-13", "1998-03-13", "1998-11-13", "1999-08-13", "2000-10-13"}},
      {{"DTSTART;TZID=America/New_York:19970904T090000",
        "RRULE:FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3"},
       "1997-01-01T00:00:00",
       "1998-01-01T00:00:00",
       10,
       {"1997-09-04", "1997-10-07", "1997-11-06"}},
      {{"DTSTART;TZID=America/New_York:19970929T090000",
        "RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2"},
       "1997-01-01T00:00:00",
       "1998-04-01T00:00:00",
       10,
       {"1997-09-29", "1997-10-30", "1997-11-27", "1997-12-30", "1998-01-29", "1998-02-26",
        "1998-03-30"}},
      {{"DTSTART;TZID=America/New_York:19970519T090000", "RRULE:FREQ=YEARLY;BYDAY=20MO"},
       "1997-01-01T00:00:00",
       "2000-01-01T00:00:00",
       10,
       {"1997-05-19", "1998-05-18", "1999-05-17"}},
      {{"DTSTART;TZID=America/New_York:19970313T090000", "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=TH"},
       "1997-01-01T00:00:00",
       "1999-01-01T00:00:00",
       10,
       {"1997-03-13", "1997-03-20", "1997-03-27", "1998-03-05", "1998-03-12", "1998-03-19",
        "1998-03-26"}},
      {{"DTSTART;TZID=America/New_York:20070115T090000",
        "RRULE:FREQ=MONTHLY;BYMONTHDAY=15,30;COUNT=5"},
       "2007-01-01T00:00:00",
       "2008-01-01T00:00:00",
       10,
       {"2007-01-15", "2007-01-30", "2007-02-15", "2007-03-15", "2007-03-30"}},
      {{"DTSTART;TZID=America/New_York:19961105T090000",
        "RRULE:FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8"},
       "1996-01-01T00:00:00",
       "2005-01-01T00:00:00",
       10,
       {"1996-11-05", "2000-11-07", "2004-11-02"}},
      {{"DTSTART;TZID=America/New_York:19970928T090000", "RRULE:FREQ=MONTHLY;BYMONTHDAY=-3"},
       "1997-01-01T00:00:00",
       "1998-03-01T00:00:00",
       10,
       {"1997-09-28", "1997-10-29", "1997-11-28", "1997-12-29", "1998-01-29", "1998-02-26"}},
      {{"DTSTART:19970902T090000Z", "RRULE:FREQ=HOURLY;INTERVAL=3;UNTIL=19970902T170000Z"},
       "1997-09-01T00:00:00",
       "1997-09-04T00:00:00",
       16,
       {"1997-09-02T09:00", "1997-09-02T12:00", "1997-09-02T15:00"}},
      {{"DTSTART:19970902T090000Z",
        "RRULE:FREQ=MINUTELY;INTERVAL=20;BYHOUR=9,10,11,12,13,14,15,16"},
       "1997-09-02T16:00:00",
       "1997-09-03T09:30:00",
       16,
       {"1997-09-02T16:00", "1997-09-02T16:20", "1997-09-02T16:40", "1997-09-03T09:00",
        "1997-09-03T09:20"}},
      // Sub-daily rules limited by weekday are expanded too, skipping the days they leave out.
      {{"DTSTART:20240105T100000Z", "RRULE:FREQ=HOURLY;BYDAY=SA;BYHOUR=10,11"},
       "2024-01-01T00:00:00",
       "2024-01-14T00:00:00",
       16,
       {"2024-01-05T10:00", "2024-01-06T10:00", "2024-01-06T11:00", "2024-01-13T10:00",
        "2024-01-13T11:00"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(starts(c.lines, c.from, c.to, c.width), c.expected) << c.lines.back();
}

// A sub-daily rule whose limits leave out most of its periods passes over them in one step: a
// rule every second limited to second 0, begun years before the range, gives every minute of it.
TEST_F(IcsRecurrenceTest, SubDailyLimitsPassOverTheTimesTheyLeaveOut) {
  struct Case {
    const char* rule;
    size_t count;
    const char* first;
    const char* last;
  } cases[] = {
      {"FREQ=SECONDLY;BYSECOND=0", 60, "2024-06-03T12:00", "2024-06-03T12:59"},
      {"FREQ=SECONDLY;BYMINUTE=10,40;BYSECOND=5", 2, "2024-06-03T12:10", "2024-06-03T12:40"},
      {"FREQ=MINUTELY;BYHOUR=12;BYMINUTE=58", 1, "2024-06-03T12:58", "2024-06-03T12:58"},
  };
  for (const Case& c : cases) {
    auto found = starts({"DTSTART:20200101T000000Z", std::string("RRULE:") + c.rule},
                        "2024-06-03T12:00:00", "2024-06-03T13:00:00", 16);
    ASSERT_EQ(found.size(), c.count) << c.rule;
    EXPECT_EQ(found.front(), c.first) << c.rule;
    EXPECT_EQ(found.back(), c.last) << c.rule;
  }
}

// A daily time that the change to summer time skips is read with the offset before the change
// (02:30 becomes 03:30 EDT); one that the change back gives twice is the first (EDT); in a zone
// as in floating local time.
TEST_F(IcsRecurrenceTest, WallTimesAtChangesOfSummerTime) {
  for (const char* zone : {";TZID=America/New_York", ""}) {
    EXPECT_EQ(
        starts({std::string("DTSTART") + zone + ":20240309T023000", "RRULE:FREQ=DAILY;COUNT=3"},
               "2024-03-01T00:00:00", "2024-04-01T00:00:00", 16),
        (std::vector<std::string>{"2024-03-09T07:30", "2024-03-10T07:30", "2024-03-11T06:30"}))
        << zone;
    EXPECT_EQ(
        starts({std::string("DTSTART") + zone + ":20241102T013000", "RRULE:FREQ=DAILY;COUNT=3"},
               "2024-11-01T00:00:00", "2024-12-01T00:00:00", 16),
        (std::vector<std::string>{"2024-11-02T05:30", "2024-11-03T05:30", "2024-11-04T06:30"}))
        << zone;
    // 02:15 is skipped and read as 03:15 EDT, after 03:00 EDT, which the walk reaches later.
    EXPECT_EQ(starts({std::string("DTSTART") + zone + ":20240310T000000",
                      "RRULE:FREQ=MINUTELY;INTERVAL=45;COUNT=7"},
                     "2024-03-01T00:00:00", "2024-04-01T00:00:00", 16),
              (std::vector<std::string>{"2024-03-10T05:00", "2024-03-10T05:45", "2024-03-10T06:30",
                                        "2024-03-10T07:00", "2024-03-10T07:15", "2024-03-10T07:45",
                                        "2024-03-10T08:30"}))
        << zone;
  }
}

// Floating times centuries away are local time as the zone database has it then (New York's
// mean solar time before 1883), in every step of the walk.
TEST_F(IcsRecurrenceTest, FloatingTimesInFarYears) {
  EXPECT_EQ(starts({"DTSTART:15000101T090000", "RRULE:FREQ=DAILY"}, "1500-03-01T00:00:00",
                   "1500-03-03T00:00:00", 19),
            (std::vector<std::string>{"1500-03-01T13:56:02", "1500-03-02T13:56:02"}));
  EXPECT_EQ(starts({"DTSTART:25000101T090000", "RRULE:FREQ=DAILY"}, "2500-07-01T00:00:00",
                   "2500-07-03T00:00:00", 16),
            (std::vector<std::string>{"2500-07-01T13:00", "2500-07-02T13:00"}));
}

// A DURATION's days and weeks keep the wall clock (23 or 25 hours across a change of summer
// time); its hours, minutes and seconds, and DTEND, are exact.
TEST_F(IcsRecurrenceTest, DayDurationsKeepTheWallClock) {
  struct Case {
    std::vector<std::string> lines;
    const char* from;
    const char* expectedEnd;
  } cases[] = {
      {{"DTSTART;TZID=America/New_York:20240309T100000", "DURATION:P1D"},
       "2024-03-01T00:00:00",
       "2024-03-10T14:00:00Z"},
      {{"DTSTART;TZID=America/New_York:20241102T100000", "DURATION:P1D"},
       "2024-11-01T00:00:00",
       "2024-11-03T15:00:00Z"},
      {{"DTSTART:20240309T100000", "DURATION:P1DT2H"},
       "2024-03-01T00:00:00",
       "2024-03-10T16:00:00Z"},
      {{"DTSTART;TZID=America/New_York:20240303T100000", "DURATION:P1W"},
       "2024-03-01T00:00:00",
       "2024-03-10T14:00:00Z"},
      {{"DTSTART;TZID=America/New_York:20240309T100000", "DURATION:PT24H"},
       "2024-03-01T00:00:00",
       "2024-03-10T15:00:00Z"},
      {{"DTSTART:20240309T100000Z", "DURATION:P1D"}, "2024-03-01T00:00:00", "2024-03-10T10:00:00Z"},
      {{"DTSTART;TZID=America/New_York:20240309T100000",
        "DTEND;TZID=America/New_York:20240310T100000"},
       "2024-03-01T00:00:00",
       "2024-03-10T14:00:00Z"},
      // A DTEND that cannot be read counts as none: an all-day event lasts its day.
      {{"DTSTART;VALUE=DATE:20240309", "DTEND;VALUE=DATE:00000101"},
       "2024-03-01T00:00:00",
       "2024-03-10T05:00:00Z"},
      // The second instance of a series, asked for alone.
      {{"DTSTART;TZID=America/New_York:20240308T220000", "DURATION:P2D",
        "RRULE:FREQ=DAILY;COUNT=3"},
       "2024-03-09T12:00:00",
       "2024-03-12T02:00:00Z"},
  };
  for (Case& c : cases) {
    std::string text = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:d\r\n";
    for (const std::string& line : c.lines) text += line + "\r\n";
    text += "END:VEVENT\r\nEND:VCALENDAR\r\n";
    auto all = readIcsSeries(text, calendar, "d.ics", at(c.from), at("2025-01-01T00:00:00"));
    ASSERT_EQ(all.size(), 1u);
    std::optional<IcsInstance> first;
    while (auto next = nextOccurrence(all[0], at(c.from), at("2025-01-01T00:00:00"))) {
      if (next->start >= at(c.from)) {
        first = next;
        break;
      }
    }
    ASSERT_TRUE(first) << c.lines[1];
    EXPECT_EQ(icstest::text(first->end), c.expectedEnd) << c.lines[0] << " " << c.lines[1];
  }
}

// RANGE=THISANDFUTURE: the override changes its instance and every later one. They move as far
// on the wall clock as it moved (a week and a day later, an hour earlier, across the change to
// summer time), take its length, title and status, and keep their own occurrence dates; an
// override of one later instance still replaces that one. Later instances moved into a range
// from before it are found when only that range is asked.
TEST_F(IcsRecurrenceTest, ThisAndFutureChangesTheRest) {
  auto folders = fixture("lessons-from-here-on");
  std::vector<std::string> expected = {
      "Lesson on Tuesdays | 2024-03-12T13:00:00Z | 2024-03-12T13:45:00Z | 2024-03-04T15:00:00Z | 2 "
      "0",
      "Lesson on Tuesdays | 2024-03-19T13:00:00Z | 2024-03-19T13:45:00Z | 2024-03-11T14:00:00Z | 2 "
      "0",
      "Lesson on Tuesdays | 2024-03-26T13:00:00Z | 2024-03-26T13:45:00Z | 2024-03-18T14:00:00Z | 2 "
      "0",
      "Makeup lesson | 2024-03-27T19:00:00Z | 2024-03-27T20:00:00Z | 2024-03-25T14:00:00Z | 0 0",
      "Lesson on Tuesdays | 2024-04-09T13:00:00Z | 2024-04-09T13:45:00Z | 2024-04-01T14:00:00Z | 2 "
      "0",
  };
  auto all = collect(at("2024-03-01T00:00:00"), at("2024-05-01T00:00:00"), folders);
  EXPECT_EQ(rows(all), expected);
  expectSameAsCut(folders, all, at("2024-04-09T00:00:00"), at("2024-04-10T00:00:00"));
  expectSameAsCut(folders, all, at("2024-04-01T00:00:00"), at("2024-04-02T00:00:00"));
  expectSameAsCut(folders, all, at("2024-03-18T00:00:00"), at("2024-03-20T00:00:00"));
}

// An all-day series and overrides that name the instance they change by a time at midnight
// (floating, UTC, or in a zone) or by its date: each date comes once, as the override.
TEST_F(IcsRecurrenceTest, AllDayOverrideNamedByMidnight) {
  auto events =
      collect(at("2024-01-01T00:00:00"), at("2024-02-01T00:00:00"), fixture("all-day-midnight"));
  for (const char* series : {"floating", "utc", "zoned", "date"}) {
    std::vector<std::string> found;
    for (const Event& e : events) {
      if (e.title->rfind(series, 0) == 0) found.push_back(row(e).substr(std::strlen(series)));
    }
    std::vector<std::string> expected = {
        " | 2024-01-01T05:00:00Z | 2024-01-02T05:00:00Z | 2024-01-01T05:00:00Z | 0 0 all-day",
        " | 2024-01-02T05:00:00Z | 2024-01-03T05:00:00Z | 2024-01-02T05:00:00Z | 0 0 all-day",
        " changed | 2024-01-03T05:00:00Z | 2024-01-04T05:00:00Z | 2024-01-03T05:00:00Z | 0 0 "
        "all-day",
        " | 2024-01-04T05:00:00Z | 2024-01-05T05:00:00Z | 2024-01-04T05:00:00Z | 0 0 all-day",
        " | 2024-01-05T05:00:00Z | 2024-01-06T05:00:00Z | 2024-01-05T05:00:00Z | 0 0 all-day",
    };
    EXPECT_EQ(found, expected) << series;
  }
}

}  // namespace
