// EXDATE and RDATE lines read by the store itself: each form it takes is read as libical reads
// it, and every other form is left to libical.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ical_linux.h"
#include "ics_dates_linux.h"
#include "ics_linux.h"
#include "ics_parts_linux.h"
#include "ics_properties_linux.h"
#include "ics_test_support.h"

using namespace icstest;

namespace {

// The offset is +0300 on both sides, so it holds all year and 12:00 here is always 09:00 UTC. The
// name is resolved through this block in the calendar text.
const char* const zone =
    "BEGIN:VTIMEZONE\r\nTZID:Office Time\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
    "TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// Zones are compared as pointers: two zones of equal offset still count as different, so both
// times must be resolved against the same calendar.
bool sameTime(const icaltimetype& a, const icaltimetype& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second && a.is_date == b.is_date && a.zone == b.zone;
}

// Each line goes first to the store's own reader. If that takes it, the line is also put into a
// small calendar for libical to parse, and the two lists of times are compared value by value.
TEST(IcsDatesTest, FormsTakenAreReadAsLibicalReadsThem) {
  useTestZone();
  ASSERT_TRUE(loadIcal());
  // Taken means that the store reads the line itself, not that the date exists: month 13 and hour
  // 25 are taken, and must then come out with the same fields as from libical.
  struct Case {
    const char* line;
    bool taken;
  } cases[] = {
      {"EXDATE;TZID=Europe/Berlin:20240111T100000", true},
      {"EXDATE:20240112T090000Z", true},
      {"EXDATE:20240112T090000", true},
      {"EXDATE;TZID=Europe/Berlin:20240113T090000Z", true},
      {"EXDATE;TZID=Office Time:20240114T120000,20240115T120000Z,20240116T120000", true},
      {"EXDATE;TZID=W. Europe Standard Time:20240115T100000", true},
      {"EXDATE;TZID=Nowhere/Special:20240116T040000", true},
      {"EXDATE;VALUE=DATE:20240117,20240118", true},
      {"EXDATE;TZID=Europe/Berlin;VALUE=DATE:20240117", true},
      {"EXDATE;VALUE=DATE-TIME;TZID=Asia/Tokyo:20240110T180000", true},
      {"EXDATE:20241311T100000", true},
      {"EXDATE:00000000T000000", false},
      {"EXDATE;VALUE=DATE:00000000", false},
      {"EXDATE:20240111T250000", true},
      {"EXDATE;TZID=:20240116T040000", false},
      {"EXDATE;TZID=\"Europe/Berlin\":20240118T100000", false},
      {"EXDATE;TZID=Caret^^Time:20240118T100000", false},  // libical reads "Caret^Time"
      {"EXDATE;TZID=Office^'Time:20240118T100000", false},
      {"EXDATE:20240111", false},
      {"EXDATE;VALUE=DATE:20240111T100000", false},
      {"EXDATE;VALUE=DATE-TIME:20240112", false},
      {"EXDATE;VALUE=PERIOD:20240111T090000Z/PT1H", false},
      {"exdate;tzid=Europe/Berlin:20240111T100000", false},
      {"EXDATE;TZID=Europe/Berlin:20240111t100000", false},
      {"EXDATE;TZID=Europe/Berlin:20240111T100000,", false},
      {"EXDATE;X-A=b;TZID=Europe/Berlin:20240111T100000", false},
      {"EXDATE;TZID=Europe/Berlin;TZID=Asia/Tokyo:20240111T100000", false},
      {"EXDATE :20240111T100000", false},
      {"EXDATES:20240111T100000", false},
  };
  // Each form as an EXDATE and as an RDATE (whose values libical reads alike).
  for (bool rdate : {false, true}) {
    for (const Case& c : cases) {
      // Dropping the six letters of EXDATE keeps whatever follows, so the odd forms carry over:
      // "EXDATES:" becomes "RDATES:" and is refused as well. The lower-case line gets an
      // upper-case name here, but its lower-case tzid remains.
      std::string line = rdate ? "RDATE" + std::string(c.line).substr(6) : c.line;
      // New for each line, as the zones named by earlier lines affect what is taken.
      IcsWrittenDates written;
      bool taken = rdate ? readWrittenRdate(line, written) : readWrittenExdate(line, written);
      ASSERT_EQ(taken, c.taken) << line;
      std::vector<IcsWrittenTime>& read = rdate ? written.rdates : written.exdates;
      EXPECT_TRUE((rdate ? written.exdates : written.rdates).empty()) << line;
      if (!c.taken) {
        // A refused line must leave no part of itself behind, or its dates would be read twice
        // once libical reads it too. The line that ends in a comma tests this: its first value is
        // well formed.
        EXPECT_TRUE(read.empty()) << line;
        continue;
      }
      std::string text = std::string("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n") + zone +
                         "BEGIN:VEVENT\r\nUID:x\r\nDTSTART:20240110T100000Z\r\n" + line +
                         "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
      icalcomponent* calendar = ical().icalparser_parse_string(text.c_str());
      ASSERT_TRUE(calendar) << line;
      icalcomponent* event =
          ical().icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
      std::vector<icaltimetype> expected;
      icalproperty_kind kind = rdate ? ICAL_RDATE_PROPERTY : ICAL_EXDATE_PROPERTY;
      // libical gives a property for each value, not for each line, so the line with three Office
      // Time values takes three rounds.
      for (icalproperty* p = ical().icalcomponent_get_first_property(event, kind); p;
           p = ical().icalcomponent_get_next_property(event, kind))
        expected.push_back(rdate ? zonedTime(p, ical().icalproperty_get_rdate(p).time, calendar)
                                 : exdateTime(p, calendar));
      // Stops on unequal counts, as the loop below indexes both lists by the same number.
      ASSERT_EQ(read.size(), expected.size()) << line;
      // The TZIDs are looked up in the calendar that libical parsed, so that both sides can yield
      // the same zone pointer.
      std::vector<icaltimezone*> zones = writtenZones(written, calendar);
      for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(sameTime(writtenTime(read[i], zones), expected[i])) << line << " #" << i;
      // Freed only after the comparison, since the zones that the times point to can belong to
      // this calendar.
      ical().icalcomponent_free(calendar);
    }
  }
}

// A line's TZID is compared with those of the event's earlier lines: past 16 of them, libical
// reads the lines of new ones, and a hostile event of many zones costs no more per line.
TEST(IcsDatesTest, SixteenZonesAnEvent) {
  // One object for all the calls, as for the lines of one event: Z0 to Z15 fill the sixteen
  // places.
  IcsWrittenDates written;
  for (int named = 0; named < 16; ++named)
    EXPECT_TRUE(
        readWrittenExdate("EXDATE;TZID=Z" + std::to_string(named) + ":20240111T100000", written));
  EXPECT_FALSE(readWrittenExdate("EXDATE;TZID=Z16:20240111T100000", written));
  // A full list still takes lines of a zone it already holds.
  EXPECT_TRUE(readWrittenExdate("EXDATE;TZID=Z3:20240112T100000", written));
  EXPECT_FALSE(readWrittenExdate("EXDATE:20240112T100000Z", written));  // no TZID: one more
  // Sixteen first lines and the second one of Z3; the two refused lines added nothing.
  EXPECT_EQ(written.exdates.size(), 17u);
}

// A TZID that an earlier line of the event named is taken without being checked again; an empty
// one, which stands for no TZID among them, is still libical's.
TEST(IcsDatesTest, ZonesNamedBeforeAreCheckedOnce) {
  IcsWrittenDates written;
  // With no TZID, this line enters the empty name in the list. The empty TZID further down would
  // match that entry if it were only looked up.
  EXPECT_TRUE(readWrittenExdate("EXDATE:20240111T100000Z", written));
  EXPECT_TRUE(readWrittenExdate("EXDATE;TZID=Europe/Berlin:20240111T100000", written));
  EXPECT_TRUE(readWrittenExdate("EXDATE;TZID=Europe/Berlin:20240112T100000", written));
  EXPECT_FALSE(readWrittenExdate("EXDATE;TZID=:20240113T100000", written));
  // The trailing space makes this a different name from the one listed, so the earlier entry does
  // not let it through.
  EXPECT_FALSE(readWrittenExdate("EXDATE;TZID=Europe/Berlin :20240113T100000", written));
  EXPECT_FALSE(readWrittenExdate("EXDATE;TZID=Europe^nBerlin:20240113T100000", written));
  EXPECT_EQ(written.exdates.size(), 3u);
  // The empty name and Europe/Berlin: the repeated line added a time but no second entry.
  EXPECT_EQ(written.tzids.size(), 2u);
}

}  // namespace

namespace {

const Calendar calendar{"cal", "Cal", ""};

// Takes the series by value because nextOccurrence moves each one forward until it has nothing
// left in the range. Rows stand series by series, in the order given.
std::vector<std::string> rows(std::vector<IcsSeries> all, Instant from, Instant to) {
  std::vector<std::string> found;
  for (IcsSeries& series : all) {
    while (auto next = nextOccurrence(series, from, to))
      found.push_back(row(occurrenceEvent(series, *next)));
  }
  return found;
}

// Read event by event, a series converts only the EXDATEs near the range; read whole, libical
// reads every one. Both give the same occurrences, at the range's edges too, in zones far from
// UTC and in a zone of the file whose offset is days long.
TEST(IcsDatesTest, ExclusionsNearTheRangeAsInAWholeReading) {
  useTestZone();
  // An offset of 99:59 is more than four days: noon on 1 January in this zone is 08:01 UTC on 28
  // December. The written date of an EXDATE can thus lie days away from the instant it excludes,
  // which a choice by nearness to the range has to allow for.
  const char* const farZone =
      "BEGIN:VTIMEZONE\r\nTZID:Far Time\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
      "TZOFFSETFROM:+9959\r\nTZOFFSETTO:+9959\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
  const char* const starts[] = {"DTSTART;TZID=Europe/Berlin:20240101T233000",
                                "DTSTART;TZID=Pacific/Kiritimati:20240101T013000",
                                "DTSTART;TZID=Far Time:20240101T120000", "DTSTART:20240101T233000Z",
                                "DTSTART:20240101T020000"};
  // The zone's name holds one caret, which a parameter writes as two. The store's reader refuses
  // that form, so these EXDATEs take the path through libical.
  const char* const caretZone =
      "BEGIN:VTIMEZONE\r\nTZID:Caret^Time\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
      "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
  const char* const tzids[] = {"TZID=Europe/Berlin", "TZID=Pacific/Kiritimati", "TZID=Far Time",
                               "TZID=Office Time",   "TZID=Nowhere/Special",    "TZID=Caret^^Time"};
  // The second and third ranges span Berlin's clock changes of 31 March and 27 October 2024, and
  // the fourth the start of the series.
  const char* const ranges[][2] = {{"2024-03-10T00:00:00", "2024-03-11T00:00:00"},
                                   {"2024-03-30T22:00:00", "2024-04-02T03:00:00"},
                                   {"2024-10-26T00:00:00", "2024-10-29T00:00:00"},
                                   {"2023-12-30T00:00:00", "2024-01-03T00:00:00"},
                                   {"2024-06-01T00:00:00", "2024-07-01T00:00:00"}};
  for (const char* start : starts) {
    for (const char* tzid : tzids) {
      std::string text = std::string("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n") + farZone + zone +
                         caretZone + "BEGIN:VEVENT\r\nUID:x\r\n" + start +
                         "\r\nDURATION:PT3H\r\nRRULE:FREQ=DAILY;COUNT=400\r\n";
      // Every second day gets an EXDATE, 200 lines in all, so most of them lie far outside any one
      // range.
      for (int day = 0; day < 400; day += 2) {
        auto date = std::chrono::year_month_day(std::chrono::sys_days(
            std::chrono::sys_days(std::chrono::year(2024) / 1 / 1) + std::chrono::days(day)));
        char value[40];
        // The hour moves on by two with each line and starts again after 22:30, so the exclusions
        // vary in time of day: day 30 is written as 20240131T063000.
        std::snprintf(value, sizeof value, "%04d%02u%02uT%02d3000", static_cast<int>(date.year()),
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                      day % 24);
        text += std::string("EXDATE;") + tzid + ":" + value + "\r\n";
      }
      text += "END:VEVENT\r\nEND:VCALENDAR\r\n";
      for (const auto& range : ranges) {
        Instant from = at(range[0]), to = at(range[1]);
        auto whole = rows(readIcsSeries(text, calendar, "f.ics", from, to), from, to);
        auto byEvent = rows(readIcsEvents(text, calendar, "f.ics", from, to), from, to);
        EXPECT_EQ(byEvent, whole) << start << " " << tzid << " " << range[0];
      }
    }
  }
}

// EXDATEs written out of order exclude their instances, whoever reads them: libical's and the
// store's are searched together.
TEST(IcsDatesTest, ExclusionsOutOfOrder) {
  useTestZone();
  // The lower-case name and the X-A parameter are forms that the store's reader refuses, so the
  // lines cover both dates read by the store, both by libical, and one by each in either order.
  // The 5th always comes before the 3rd, so a search that took the list as sorted could miss one.
  // In the last line, 11:00 in Berlin is 10:00 UTC, the time of the instance.
  const char* const lines[] = {
      "EXDATE:20240105T100000Z,20240103T100000Z",
      "exdate:20240105T100000Z,20240103T100000Z",
      "EXDATE:20240105T100000Z\r\nexdate:20240103T100000Z",
      "exdate:20240105T100000Z\r\nEXDATE:20240103T100000Z",
      "EXDATE;TZID=Europe/Berlin:20240105T110000\r\nEXDATE;X-A=b:20240103T100000Z",
  };
  Instant from = at("2024-01-01T00:00:00"), to = at("2024-01-10T00:00:00");
  for (const char* line : lines) {
    std::string text = std::string(
                           "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:x\r\n"
                           "DTSTART:20240101T100000Z\r\nRRULE:FREQ=DAILY;COUNT=5\r\n") +
                       line + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    auto whole = rows(readIcsSeries(text, calendar, "f.ics", from, to), from, to);
    // Five daily instances less the 3rd and the 5th. The fixed count also catches the case where
    // both readings go wrong in the same way.
    EXPECT_EQ(whole.size(), 3u) << line;
    EXPECT_EQ(rows(readIcsEvents(text, calendar, "f.ics", from, to), from, to), whole) << line;
  }
}

}  // namespace
