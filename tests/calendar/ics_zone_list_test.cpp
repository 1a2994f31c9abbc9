// A zone whose yearly rules are written out as dates must read every time before the last year
// it lists as the zone itself reads it, and must not be made for rules whose days are not
// certain.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ical_linux.h"
#include "ics_zone_list_linux.h"

namespace {

using namespace std::chrono;

std::string part(const char* kind, const char* start, const char* from, const char* to,
                 const std::string& rule) {
  std::string text = std::string("BEGIN:") + kind + "\r\nDTSTART:" + start +
                     "\r\nTZOFFSETFROM:" + from + "\r\nTZOFFSETTO:" + to + "\r\n";
  if (!rule.empty()) text += "RRULE:" + rule + "\r\n";
  return text + "END:" + kind + "\r\n";
}

std::string zone(const std::string& parts) {
  return "BEGIN:VTIMEZONE\r\nTZID:Z\r\n" + parts + "END:VTIMEZONE\r\n";
}

icaltimezone* zoneOf(icalcomponent* component) {
  icaltimezone* zone = ical().icaltimezone_new();
  EXPECT_TRUE(ical().icaltimezone_set_component(zone, component));
  return zone;
}

icaltimetype timeAt(std::int64_t seconds) {
  sys_seconds at{std::chrono::seconds(seconds)};
  auto day = floor<days>(at);
  year_month_day date(day);
  hh_mm_ss clock(at - day);
  icaltimetype time = ical().icaltime_null_time();
  time.year = int(date.year()), time.month = int(unsigned(date.month()));
  time.day = int(unsigned(date.day()));
  time.hour = int(clock.hours().count()), time.minute = int(clock.minutes().count());
  time.second = int(clock.seconds().count());
  return time;
}

bool sameFields(const icaltimetype& a, const icaltimetype& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

std::int64_t secondsAt(int year, unsigned month, unsigned day) {
  return sys_days(std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day))
             .time_since_epoch()
             .count() *
         86400;
}

// Compares both ways of reading, wall time to instant and instant to wall time, in `original`
// and `listed` at `seconds` (read as a wall time and as an instant); the count of differences.
int differencesAt(icaltimezone* original, icaltimezone* listed, std::int64_t seconds) {
  icaltimezone* utc = ical().icaltimezone_get_utc_timezone();
  icaltimetype asUtc = timeAt(seconds), wallA = timeAt(seconds), wallB = timeAt(seconds);
  asUtc.zone = utc, wallA.zone = original, wallB.zone = listed;
  bool same = sameFields(ical().icaltime_convert_to_zone(asUtc, original),
                         ical().icaltime_convert_to_zone(asUtc, listed)) &&
              sameFields(ical().icaltime_convert_to_zone(wallA, utc),
                         ical().icaltime_convert_to_zone(wallB, utc));
  return same ? 0 : 1;
}

// Every `step` seconds from `fromYear` to the year before listedLastYear, and every quarter hour
// within a day of each of the listed zone's changes (skipped and twice-read wall times).
int differences(icaltimezone* original, icaltimezone* listed, int fromYear, std::int64_t step,
                const std::string& name) {
  int found = 0;
  std::int64_t first = secondsAt(fromYear, 1, 1), last = secondsAt(listedLastYear, 1, 1);
  auto check = [&](std::int64_t at) {
    if (differencesAt(original, listed, at) && ++found < 4)
      ADD_FAILURE() << name << " differs at " << at;
  };
  for (std::int64_t at = first; at < last; at += step) check(at);
  icalcomponent* component = ical().icaltimezone_get_component(listed);
  for (icalcomponent* p = ical().icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
       p; p = ical().icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
    for (icalproperty* rdate = ical().icalcomponent_get_first_property(p, ICAL_RDATE_PROPERTY);
         rdate; rdate = ical().icalcomponent_get_next_property(p, ICAL_RDATE_PROPERTY)) {
      icaltimetype t = ical().icalproperty_get_rdate(rdate).time;
      if (t.year < fromYear || t.year >= listedLastYear - 1) continue;
      std::int64_t change = secondsAt(t.year, unsigned(t.month), unsigned(t.day)) + t.hour * 3600 +
                            t.minute * 60 + t.second;
      for (std::int64_t at = change - 86400; at <= change + 86400; at += 900) check(at);
    }
  }
  return found;
}

struct ParsedZone {
  icalcomponent* component = nullptr;
  explicit ParsedZone(const std::string& text) {
    EXPECT_TRUE(loadIcal());
    component = ical().icalparser_parse_string(text.c_str());
  }
  ~ParsedZone() {
    if (component) ical().icalcomponent_free(component);
  }
};

TEST(IcsZoneListTest, WrittenOutOnlyWhenTheRuleDaysAreCertain) {
  struct Case {
    const char* name;
    std::string rule;
    bool listed;
  } cases[] = {
      {"last Sunday", "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10", true},
      {"second Sunday, ending", "FREQ=YEARLY;UNTIL=20061029T060000Z;BYDAY=2SU;BYMONTH=3", true},
      {"every Sunday of some days", "FREQ=YEARLY;BYDAY=SU;BYMONTHDAY=8,9,10,11,12,13,14;BYMONTH=3",
       true},
      {"the first day's date", "FREQ=YEARLY;BYMONTH=4", true},
      {"every Sunday until 1950", "FREQ=YEARLY;UNTIL=19500101T000000Z;BYDAY=SU", true},
      {"fifth Sunday", "FREQ=YEARLY;BYDAY=5SU;BYMONTH=10", false},
      {"every other year", "FREQ=YEARLY;INTERVAL=2;BYDAY=-1SU;BYMONTH=10", false},
      {"a count", "FREQ=YEARLY;COUNT=10;BYDAY=-1SU;BYMONTH=10", false},
      {"an end on a date", "FREQ=YEARLY;UNTIL=20061029;BYDAY=-1SU;BYMONTH=10", false},
      {"two months", "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3,10", false},
      {"two weekdays", "FREQ=YEARLY;BYDAY=SA,SU;BYMONTH=10", false},
      {"monthly", "FREQ=MONTHLY;BYDAY=-1SU", false},
      {"an hour", "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10;BYHOUR=2", false},
      {"a set position", "FREQ=YEARLY;BYDAY=SU;BYMONTH=10;BYSETPOS=-1", false},
      {"a day of the year", "FREQ=YEARLY;BYYEARDAY=300", false},
      {"every Sunday for centuries", "FREQ=YEARLY;BYDAY=SU", false},
  };
  for (const Case& c : cases) {
    ParsedZone parsed(zone(
        part("STANDARD", "19701025T030000", "+0200", "+0100", c.rule) +
        part("DAYLIGHT", "19700329T020000", "+0100", "+0200", "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3")));
    ASSERT_TRUE(parsed.component) << c.name;
    icalcomponent* listed = listedZoneCopy(parsed.component);
    EXPECT_EQ(listed != nullptr, c.listed) << c.name;
    if (listed) ical().icalcomponent_free(listed);
  }
}

// Zones as calendar programs write them, and the odd forms that the system's zones are made of.
TEST(IcsZoneListTest, ListedZoneReadsAsTheZone) {
  struct Named {
    const char* name;
    std::string text;
  } zones[] = {
      {"Europe from 1970", zone(part("STANDARD", "19701025T030000", "+0200", "+0100",
                                     "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10") +
                                part("DAYLIGHT", "19700329T020000", "+0100", "+0200",
                                     "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3"))},
      // On a first day that is no change, as Outlook writes them.
      {"America from 1601", zone(part("STANDARD", "16011104T020000", "-0400", "-0500",
                                      "FREQ=YEARLY;BYDAY=1SU;BYMONTH=11") +
                                 part("DAYLIGHT", "16010311T020000", "-0500", "-0400",
                                      "FREQ=YEARLY;BYDAY=2SU;BYMONTH=3"))},
      // Summer across the new year.
      {"Australia", zone(part("STANDARD", "20080406T030000", "+1100", "+1000",
                              "FREQ=YEARLY;BYDAY=1SU;BYMONTH=4") +
                         part("DAYLIGHT", "20081005T020000", "+1000", "+1100",
                              "FREQ=YEARLY;BYDAY=1SU;BYMONTH=10"))},
      // Rules that end, given by the first day's date and by some days of the month.
      {"America from 1918",
       zone(part("STANDARD", "19181027T020000", "-0400", "-0500",
                 "FREQ=YEARLY;UNTIL=19661030T060000Z;BYMONTH=10") +
            part("DAYLIGHT", "19180331T020000", "-0500", "-0400",
                 "FREQ=YEARLY;UNTIL=19660424T070000Z;BYDAY=SU;BYMONTHDAY=24,25,26,27,28,29,30;"
                 "BYMONTH=4") +
            part("STANDARD", "19671029T020000", "-0400", "-0500",
                 "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10") +
            part("DAYLIGHT", "19670430T020000", "-0500", "-0400",
                 "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=4"))},
  };
  for (const Named& named : zones) {
    ParsedZone parsed(named.text);
    ASSERT_TRUE(parsed.component) << named.name;
    icalcomponent* listed = listedZoneCopy(parsed.component);
    ASSERT_TRUE(listed) << named.name;
    icaltimezone* original = zoneOf(ical().icalcomponent_new_clone(parsed.component));
    icaltimezone* copy = zoneOf(listed);
    EXPECT_EQ(differences(original, copy, 1900, 3 * 3600 + 7, named.name), 0);
    ical().icaltimezone_free(original, 1);
    ical().icaltimezone_free(copy, 1);
  }
}

// Every zone of the system's database that can be written out reads as the zone, and most can.
TEST(IcsZoneListTest, SystemZonesReadAsThemselves) {
  ASSERT_TRUE(loadIcal());
  std::ifstream table("/usr/share/zoneinfo/zone.tab");
  if (!table) GTEST_SKIP() << "no zone.tab";
  int zones = 0, listed = 0;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string code, place, name;
    fields >> code >> place >> name;
    icaltimezone* system = ical().icaltimezone_get_builtin_timezone(name.c_str());
    if (!system) continue;
    ++zones;
    icalcomponent* component = ical().icaltimezone_get_component(system);
    icalcomponent* copy = component ? listedZoneCopy(component) : nullptr;
    if (!copy) continue;
    ++listed;
    icaltimezone* original = zoneOf(ical().icalcomponent_new_clone(component));
    icaltimezone* listedZone = zoneOf(copy);
    EXPECT_EQ(differences(original, listedZone, 1880, 11 * 86400 + 3 * 3600 + 7, name), 0);
    ical().icaltimezone_free(original, 1);
    ical().icaltimezone_free(listedZone, 1);
  }
  EXPECT_GT(zones, 300);
  EXPECT_GT(listed, zones * 9 / 10) << listed << " of " << zones;
}

}  // namespace
