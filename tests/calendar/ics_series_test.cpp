// One file's events as lazy sequences of occurrences: recurrence, zones, lengths, laziness.
#include <gtest/gtest.h>

#include <algorithm>

#include "ics_linux.h"
#include "ics_parts_linux.h"
#include "ics_test_support.h"

using namespace icstest;

namespace {

const Calendar calendar{"cal", "Cal", ""};

// A calendar file around the given VEVENT lines, with CRLF line ends.
std::string icsFile(const std::vector<std::string>& eventLines) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\n";
  for (const std::string& line : eventLines) text += line + "\r\n";
  return text + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// All occurrences of all events of one file in [from, to), in each event's own order; with
// `byEvent`, read event by event as the store reads a file of one calendar.
std::vector<std::string> occurrences(const std::string& text, const char* from, const char* to,
                                     bool byEvent = false) {
  std::vector<std::string> lines;
  for (IcsSeries& series : byEvent ? readIcsEvents(text, calendar, "test.ics", at(from), at(to))
                                   : readIcsSeries(text, calendar, "test.ics", at(from), at(to))) {
    while (auto next = nextOccurrence(series, at(from), at(to)))
      lines.push_back(row(occurrenceEvent(series, *next)));
  }
  return lines;
}

class IcsSeriesTest : public ::testing::Test {
 protected:
  void SetUp() override { useTestZone(); }
};

// Zones: the file's VTIMEZONE, the system zone database, a Windows zone name, an unknown name
// (local time), floating (local time), UTC.
TEST_F(IcsSeriesTest, TimeZones) {
  struct Case {
    const char* start;
    const char* expected;
  } cases[] = {
      {"DTSTART;TZID=Europe/Berlin:20240115T100000", "2024-01-15T09:00:00Z"},
      {"DTSTART;TZID=Asia/Tokyo:20240115T100000", "2024-01-15T01:00:00Z"},
      {"DTSTART;TZID=Tokyo Standard Time:20240115T100000", "2024-01-15T01:00:00Z"},
      {"DTSTART;TZID=\"Pacific Standard Time\":20240115T100000", "2024-01-15T18:00:00Z"},
      {"DTSTART;TZID=Nowhere/Special:20240115T100000", "2024-01-15T15:00:00Z"},
      {"DTSTART;TZID=../../../etc/passwd:20240115T100000", "2024-01-15T15:00:00Z"},
      {"DTSTART:20240115T100000", "2024-01-15T15:00:00Z"},
      {"DTSTART:20240715T100000", "2024-07-15T14:00:00Z"},
      {"DTSTART:20240115T100000Z", "2024-01-15T10:00:00Z"},
  };
  for (const Case& c : cases) {
    auto found =
        occurrences(icsFile({"UID:z", c.start}), "2024-01-01T00:00:00", "2025-01-01T00:00:00");
    ASSERT_EQ(found.size(), 1u) << c.start;
    EXPECT_EQ(found[0].substr(found[0].find("| ") + 2, 20), c.expected) << c.start;
  }
}

// A VTIMEZONE of the file defines a TZID that the system does not know; for a TZID that the
// system knows, its own current rules count, whatever copy the file carries.
TEST_F(IcsSeriesTest, FileZonesForUnknownNames) {
  auto zone = [](const char* tzid, const char* offset) {
    return std::string("BEGIN:VTIMEZONE\r\nTZID:") + tzid +
           "\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:" + offset +
           "\r\nTZOFFSETTO:" + offset + "\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
  };
  std::string text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + zone("Office Time", "+0300") +
      zone("Europe/Berlin", "+0500") +
      "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;TZID=Office Time:20240115T100000\r\n"
      "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:b\r\n"
      "DTSTART;TZID=Europe/Berlin:20240115T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  auto found = occurrences(text, "2024-01-01T00:00:00", "2025-01-01T00:00:00");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].substr(found[0].find("| ") + 2, 20), "2024-01-15T07:00:00Z");
  EXPECT_EQ(found[1].substr(found[1].find("| ") + 2, 20), "2024-01-15T09:00:00Z");
}

// Files that define a zone of one name each read it by their own definition, whether another
// file read before defined it alike or otherwise.
TEST_F(IcsSeriesTest, FileZonesOfOneNameStayApartBetweenFiles) {
  struct Case {
    const char* offset;
    const char* expected;
  } cases[] = {{"+0300", "2024-01-15T07:00:00Z"},
               {"+0500", "2024-01-15T05:00:00Z"},
               {"+0300", "2024-01-15T07:00:00Z"},
               {"-0100", "2024-01-15T11:00:00Z"}};
  for (const Case& c : cases) {
    std::string text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTIMEZONE\r\nTZID:Branch\r\n"
        "BEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:" +
        std::string(c.offset) + "\r\nTZOFFSETTO:" + c.offset +
        "\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\nBEGIN:VEVENT\r\nUID:b\r\n"
        "DTSTART;TZID=Branch:20240115T100000\r\nEXDATE;TZID=Branch:20240116T100000"
        "\r\nRRULE:FREQ=DAILY;COUNT=2\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    auto found = occurrences(text, "2024-01-01T00:00:00", "2025-01-01T00:00:00");
    ASSERT_EQ(found.size(), 1u) << c.offset;
    EXPECT_EQ(found[0].substr(found[0].find("| ") + 2, 20), c.expected) << c.offset;
  }
}

// A file's parsed tree is kept only by series read in a zone that the tree itself holds; the
// zones of the system, and those kept for the process (up to its bound of 32 texts), let it go
// once the file is read. Series in the file's own zone are walked after that all the same.
TEST_F(IcsSeriesTest, FileTreesLiveOnlyForTheirOwnZones) {
  auto series = [](const std::string& zoneLines, const char* tzid) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + zoneLines +
                       "BEGIN:VEVENT\r\nUID:d\r\nDTSTART;TZID=" + tzid +
                       ":20240115T100000\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    return readIcsSeries(text, calendar, "test.ics", at("2024-01-01T00:00:00"),
                         at("2024-01-20T00:00:00"));
  };
  auto system = series("", "Europe/Berlin");
  ASSERT_EQ(system.size(), 1u);
  EXPECT_EQ(system[0].document, nullptr);
  // Each file defines "Branch" with its own offset of whole minutes: distinct texts, more than
  // the process keeps, so the last ones stay the files' own. They are walked once all are read,
  // when the memory of any tree let go too early has been used again.
  std::vector<IcsSeries> read;
  for (int minutes = 1; minutes <= 40; ++minutes) {
    char zone[256];
    std::snprintf(zone, sizeof zone,
                  "BEGIN:VTIMEZONE\r\nTZID:Branch\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000"
                  "\r\nTZOFFSETFROM:+01%02d\r\nTZOFFSETTO:+01%02d\r\nEND:STANDARD\r\n"
                  "END:VTIMEZONE\r\n",
                  minutes, minutes);
    auto file = series(zone, "Branch");
    ASSERT_EQ(file.size(), 1u) << minutes;
    if (minutes > 32) {
      EXPECT_NE(file[0].document, nullptr) << minutes;
    }
    read.push_back(std::move(file[0]));
  }
  for (int minutes = 1; minutes <= 40; ++minutes) {
    // The 15th at 10:00 at UTC+01:mm is 09:00 UTC less mm minutes.
    IcsSeries& one = read[static_cast<size_t>(minutes - 1)];
    auto first = nextOccurrence(one, at("2024-01-15T00:00:00"), at("2024-01-20T00:00:00"));
    ASSERT_TRUE(first) << minutes;
    EXPECT_EQ(first->start, at("2024-01-15T09:00:00") - std::chrono::minutes(minutes)) << minutes;
  }
}

// An EXDATE takes its zone as a start does: the file's own zone for a name the system does not
// know, the system's, a Windows name, local time for an unknown name; a time in UTC stays in
// UTC whatever its TZID says; a date leaves out its whole day; a list leaves out each.
TEST_F(IcsSeriesTest, ExclusionsInEveryZoneForm) {
  struct Case {
    const char* exdate;
    std::vector<int> excludedDays;  // of January 2024
  } cases[] = {
      {"EXDATE;TZID=Europe/Berlin:20240111T100000", {11}},
      {"EXDATE;TZID=Europe/Berlin:20240111T090000", {}},
      {"EXDATE:20240112T090000Z", {12}},
      {"EXDATE;TZID=Europe/Berlin:20240113T090000Z", {13}},
      {"EXDATE;TZID=Office Time:20240114T120000", {14}},
      {"EXDATE;TZID=W. Europe Standard Time:20240115T100000", {15}},
      {"EXDATE;TZID=Nowhere/Special:20240116T040000", {16}},
      {"EXDATE;TZID=:20240116T040000", {16}},
      {"EXDATE;VALUE=DATE:20240117", {17}},
      {"EXDATE;TZID=Europe/Berlin;VALUE=DATE:20240117", {17}},
      {"EXDATE;TZID=\"Europe/Berlin\":20240118T100000,20240119T100000", {18, 19}},
      {"EXDATE;TZID=Asia/Tokyo:20240110T180000", {10}},
      {"EXDATE;TZID=Office Time:20240111T120000,20240112T090000Z,20240113T120000", {11, 12, 13}},
      {"EXDATE;VALUE=DATE-TIME;TZID=Europe/Berlin:20240114T100000", {14}},
      {"EXDATE;VALUE=DATE:20240115,20240116", {15, 16}},
  };
  const std::string zone =
      "BEGIN:VTIMEZONE\r\nTZID:Office Time\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
      "TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
  for (const Case& c : cases) {
    std::string text = icsFile({"UID:x", "DTSTART;TZID=Europe/Berlin:20240110T100000",
                                "RRULE:FREQ=DAILY;COUNT=10", c.exdate});
    text.insert(text.find("BEGIN:VEVENT"), zone);
    std::vector<std::string> expected;
    for (int day = 10; day < 20; ++day) {
      if (std::count(c.excludedDays.begin(), c.excludedDays.end(), day)) continue;
      expected.push_back("(none) | 2024-01-" + std::to_string(day) + "T09:00:00Z");
    }
    // Read whole, EXDATEs are libical's; read event by event, the store reads plain ones itself.
    for (bool byEvent : {false, true}) {
      std::vector<std::string> found;
      for (const std::string& line :
           occurrences(text, "2024-01-01T00:00:00", "2024-02-01T00:00:00", byEvent))
        found.push_back(line.substr(0, line.find(" | ", 9)));
      EXPECT_EQ(found, expected) << c.exdate << (byEvent ? " by event" : "");
    }
  }
}

// The end: DTEND, else DURATION, else a day for a date and the start for a time; an end before
// the start is the start.
TEST_F(IcsSeriesTest, Ends) {
  struct Case {
    std::vector<std::string> lines;
    const char* expected;
  } cases[] = {
      {{"DTSTART:20240115T100000Z", "DTEND:20240115T113000Z"}, "2024-01-15T11:30:00Z"},
      {{"DTSTART:20240115T100000Z", "DURATION:PT1H15M"}, "2024-01-15T11:15:00Z"},
      {{"DTSTART:20240115T100000Z", "DURATION:P1DT1H"}, "2024-01-16T11:00:00Z"},
      {{"DTSTART:20240115T100000Z", "DURATION:-PT1H"}, "2024-01-15T10:00:00Z"},
      {{"DTSTART:20240115T100000Z"}, "2024-01-15T10:00:00Z"},
      {{"DTSTART:20240115T100000Z", "DTEND:20240115T090000Z"}, "2024-01-15T10:00:00Z"},
      {{"DTSTART;VALUE=DATE:20240115"}, "2024-01-16T05:00:00Z"},
      {{"DTSTART;VALUE=DATE:20240115", "DTEND;VALUE=DATE:20240117"}, "2024-01-17T05:00:00Z"},
      {{"DTSTART;VALUE=DATE:20240115", "DURATION:P2D"}, "2024-01-17T05:00:00Z"},
      {{"DTSTART;VALUE=DATE:20240115", "DTEND;VALUE=DATE:20240115"}, "2024-01-15T05:00:00Z"},
  };
  for (Case& c : cases) {
    c.lines.push_back("UID:e");
    auto found = occurrences(icsFile(c.lines), "2024-01-01T00:00:00", "2025-01-01T00:00:00");
    ASSERT_EQ(found.size(), 1u) << c.lines[0];
    EXPECT_EQ(found[0].substr(found[0].find("| ") + 25, 20), c.expected) << c.lines[1];
  }
}

// An UNTIL in UTC far after the range, as some programs write for "no end": the series goes on
// in every zone, also where its last second is already in the next year there.
TEST_F(IcsSeriesTest, UntilFarAfterTheRange) {
  for (const char* until : {"99991231T235959Z", "29991231T235959Z", "20240620T000000Z"}) {
    for (const char* start :
         {"DTSTART;TZID=Europe/Berlin:20240103T090000",
          "DTSTART;TZID=America/New_York:20240103T090000", "DTSTART:20240103T090000"}) {
      auto found =
          occurrences(icsFile({start, "UID:u", std::string("RRULE:FREQ=WEEKLY;UNTIL=") + until}),
                      "2024-06-01T00:00:00", "2024-07-01T00:00:00");
      EXPECT_EQ(found.size(), until[0] == '2' && until[1] == '0' ? 3u : 4u) << until << start;
    }
  }
}

// An all-day series starts at local midnight on each date, across the change of local summer
// time; an EXDATE that names DTSTART removes the first instance.
TEST_F(IcsSeriesTest, AllDaySeriesInLocalTime) {
  auto found = occurrences(icsFile({"UID:a", "DTSTART;VALUE=DATE:20240309",
                                    "RRULE:FREQ=DAILY;COUNT=3", "EXDATE;VALUE=DATE:20240309"}),
                           "2024-01-01T00:00:00", "2025-01-01T00:00:00");
  std::vector<std::string> expected = {
      "(none) | 2024-03-10T05:00:00Z | 2024-03-11T04:00:00Z | 2024-03-10T05:00:00Z | 0 0 all-day",
      "(none) | 2024-03-11T04:00:00Z | 2024-03-12T04:00:00Z | 2024-03-11T04:00:00Z | 0 0 all-day",
  };
  EXPECT_EQ(found, expected);
}

// A date-valued EXDATE removes the whole day from a timed series.
TEST_F(IcsSeriesTest, DateExcludesTimedInstance) {
  auto found = occurrences(icsFile({"UID:d", "DTSTART;TZID=Europe/Berlin:20240610T090000",
                                    "RRULE:FREQ=DAILY;COUNT=3", "EXDATE;VALUE=DATE:20240611"}),
                           "2024-01-01T00:00:00", "2025-01-01T00:00:00");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NE(found[1].find("2024-06-12T07:00:00Z"), std::string::npos);
}

// DTSTART is the first instance even when the rule would not produce it.
TEST_F(IcsSeriesTest, StartOffTheRuleCounts) {
  auto found = occurrences(
      icsFile({"UID:w", "DTSTART:20240103T100000Z", "RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=2"}),
      "2024-01-01T00:00:00", "2025-01-01T00:00:00");
  ASSERT_EQ(found.size(), 3u);
  EXPECT_NE(found[0].find("2024-01-03T10:00:00Z"), std::string::npos);
  EXPECT_NE(found[1].find("2024-01-08T10:00:00Z"), std::string::npos);
}

// A daily series over a hundred years costs what is taken of it: five occurrences take a few
// steps, whether the range starts at DTSTART or ninety years later.
TEST_F(IcsSeriesTest, CenturyOfDaysIsWalkedLazily) {
  std::string file = icsFile({"UID:c", "DTSTART:20000101T120000Z", "DTEND:20000101T130000Z",
                              "RRULE:FREQ=DAILY", "SUMMARY:Daily"});
  for (const char* from : {"2000-01-01T00:00:00", "2090-06-01T00:00:00"}) {
    auto all = readIcsSeries(file, calendar, "c.ics", at(from), at("2100-01-01T00:00:00"));
    ASSERT_EQ(all.size(), 1u);
    std::vector<std::string> starts;
    for (int i = 0; i < 5; ++i) {
      auto next = nextOccurrence(all[0], at(from), at("2100-01-01T00:00:00"));
      ASSERT_TRUE(next);
      starts.push_back(text(next->start));
    }
    EXPECT_EQ(starts[0], std::string(from).substr(0, 10) + "T12:00:00Z");
    EXPECT_EQ(starts[4].substr(0, 10), std::string(from).substr(0, 8) + "05");
    EXPECT_LT(all[0].steps, 10);
  }
}

// Several VEVENTs of several UIDs in one file; overrides apply only to the series of their UID.
TEST_F(IcsSeriesTest, OverridesMatchTheirOwnSeries) {
  std::string text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
      "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20240601T100000Z\r\nRRULE:FREQ=DAILY;COUNT=2\r\nSUMMARY:"
      "A\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:20240601T100000Z\r\nRRULE:FREQ=DAILY;COUNT=2\r\nSUMMARY:"
      "B\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:b\r\nRECURRENCE-ID:20240602T100000Z\r\nDTSTART:"
      "20240602T150000Z\r\nSUMMARY:B moved\r\nEND:VEVENT\r\n"
      "END:VCALENDAR\r\n";
  auto found = occurrences(text, "2024-06-01T00:00:00", "2024-06-03T00:00:00");
  std::vector<std::string> expected = {
      "A | 2024-06-01T10:00:00Z | 2024-06-01T10:00:00Z | 2024-06-01T10:00:00Z | 0 0",
      "A | 2024-06-02T10:00:00Z | 2024-06-02T10:00:00Z | 2024-06-02T10:00:00Z | 0 0",
      "B | 2024-06-01T10:00:00Z | 2024-06-01T10:00:00Z | 2024-06-01T10:00:00Z | 0 0",
      "B moved | 2024-06-02T15:00:00Z | 2024-06-02T15:00:00Z | 2024-06-02T10:00:00Z | 0 0",
  };
  EXPECT_EQ(found, expected);
}

// RDATE adds instances, as dates and as periods with their own end.
TEST_F(IcsSeriesTest, AddedDates) {
  auto found = occurrences(icsFile({"UID:r", "DTSTART:20240601T100000Z", "DURATION:PT1H",
                                    "RDATE:20240603T100000Z,20240602T080000Z",
                                    "RDATE;VALUE=PERIOD:20240604T100000Z/PT3H"}),
                           "2024-06-01T00:00:00", "2024-07-01T00:00:00");
  std::vector<std::string> expected = {
      "(none) | 2024-06-01T10:00:00Z | 2024-06-01T11:00:00Z | 2024-06-01T10:00:00Z | 0 0",
      "(none) | 2024-06-02T08:00:00Z | 2024-06-02T09:00:00Z | 2024-06-02T08:00:00Z | 0 0",
      "(none) | 2024-06-03T10:00:00Z | 2024-06-03T11:00:00Z | 2024-06-03T10:00:00Z | 0 0",
      "(none) | 2024-06-04T10:00:00Z | 2024-06-04T13:00:00Z | 2024-06-04T10:00:00Z | 0 0",
  };
  EXPECT_EQ(found, expected);
}

}  // namespace
