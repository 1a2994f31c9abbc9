// A zone whose yearly rules are written out as dates must read every time before the last year
// it lists as the zone itself reads it, and must not be made for rules whose days are not
// certain.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ical_linux.h"
#include "ics_zone_list_linux.h"
#include "ics_zone_test_support.h"

using namespace icstest;

namespace {

using namespace std::chrono;

std::string zone(const std::string& parts) {
  return icstest::zone("Z", parts);
}

std::int64_t secondsAt(int year, unsigned month, unsigned day) {
  return sys_days(std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day))
             .time_since_epoch()
             .count() *
         86400;
}

// Every `step` seconds from `fromYear` to the year before listedLastYear, and every quarter hour
// within `window` seconds of each of the listed zone's changes (skipped and twice-read wall
// times).
int differences(icaltimezone* original, icaltimezone* listed, int fromYear, std::int64_t step,
                const std::string& name, std::int64_t window) {
  int found = 0;
  std::int64_t first = secondsAt(fromYear, 1, 1), last = secondsAt(listedLastYear, 1, 1);
  auto check = [&](std::int64_t at) {
    if (!readsAlike(original, listed, at) && ++found < 4)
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
      for (std::int64_t at = change - window; at <= change + window; at += 900) check(at);
    }
  }
  return found;
}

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

// libical finds the change in force at a wall time by stepping from the middle of the zone's
// changes, of which the copy has more: when the changes do not begin, as wall times, in the order
// of their instants, where it starts decides what it finds. Such zones stay libical's.
TEST(IcsZoneListTest, ZonesReadOtherwiseOrAtGreatCostStayLibicals) {
  std::string thousandParts;
  for (int i = 0; i < 1000; ++i)
    thousandParts += part("STANDARD", "20820104T020000", "+0100", "+0100",
                          "FREQ=YEARLY;BYDAY=SU;UNTIL=21001231T000000Z");
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      // Before 1583 libical counts weekdays in the Julian calendar: its last Sunday of October
      // 1550 is not the Gregorian one.
      {"rules from 1500", zone(part("STANDARD", "15001025T030000", "+0200", "+0100",
                                    "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10;UNTIL=19000101T000000Z") +
                               part("DAYLIGHT", "15000329T020000", "+0100", "+0200",
                                    "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3;UNTIL=19000101T000000Z"))},
      // libical expands these only as far as they are read; written out, they would be a
      // million changes.
      {"a thousand parts of every Sunday", zone(thousandParts)},
      {"offsets hours apart, changes a day apart",
       zone(part("STANDARD", "20231124T201500", "-0900", "-1000", "FREQ=YEARLY;BYMONTH=1") +
            part("STANDARD", "20100815T084500", "-0630", "-0630", "FREQ=YEARLY;BYMONTH=3") +
            part("STANDARD", "20501217T103000", "+0300", "+0300",
                 "FREQ=YEARLY;BYDAY=3TH;BYMONTH=3;UNTIL=20721017T090000Z"))},
      // The second change comes an hour after the first, and as a wall time a day before it.
      {"offsets a day apart, changes an hour apart",
       zone(part("STANDARD", "19701025T140000", "+1400", "+1400", "") +
            part("STANDARD", "19701024T150000", "-1000", "-1000", "") +
            part("DAYLIGHT", "19800330T020000", "-1000", "-0900",
                 "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3"))},
  };
  for (const Case& c : cases) {
    ParsedZone parsed(c.text);
    ASSERT_TRUE(parsed.component) << c.name;
    icalcomponent* listed = listedZoneCopy(parsed.component);
    EXPECT_EQ(listed, nullptr) << c.name;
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
      // Every Sunday for a few years, as the system's zone database gives some.
      {"every Sunday to 1996", zone(part("STANDARD", "19900311T000000", "-0300", "-0400",
                                         "FREQ=YEARLY;UNTIL=19960310T030000Z;BYDAY=SU") +
                                    part("DAYLIGHT", "19901014T000000", "-0400", "-0300",
                                         "FREQ=YEARLY;BYDAY=2SU;BYMONTH=10"))},
      // Days of the month and a weekday with no month: libical keeps to the first day's month.
      {"last Sunday by its days",
       zone(part("STANDARD", "20201025T030000", "+0200", "+0100",
                 "FREQ=YEARLY;BYDAY=SU;BYMONTHDAY=25,26,27,28,29,30,31") +
            part("DAYLIGHT", "20200329T020000", "+0100", "+0200",
                 "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3"))},
  };
  for (const Named& named : zones) {
    ParsedZone parsed(named.text);
    ASSERT_TRUE(parsed.component) << named.name;
    icalcomponent* listed = listedZoneCopy(parsed.component);
    ASSERT_TRUE(listed) << named.name;
    icaltimezone* original = zoneOf(ical().icalcomponent_new_clone(parsed.component));
    icaltimezone* copy = zoneOf(listed);
    EXPECT_EQ(differences(original, copy, 1900, 13 * 3600 + 7, named.name, 3 * 3600), 0);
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
    EXPECT_EQ(differences(original, listedZone, 1880, 23 * 86400 + 3 * 3600 + 7, name, 3 * 3600),
              0);
    ical().icaltimezone_free(original, 1);
    ical().icaltimezone_free(listedZone, 1);
  }
  EXPECT_GT(zones, 300);
  EXPECT_GT(listed, zones * 9 / 10) << listed << " of " << zones;
}

// Zones made at random of the forms that are written out, with ends, RDATEs, missing offsets and
// first days anywhere: each is read as the zone itself reads it, or left to libical.
TEST(IcsZoneListTest, RandomZonesReadAsThemselves) {
  ASSERT_TRUE(loadIcal());
  std::mt19937 random(20261218);
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const char* weekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  auto stamp = [](int y, int mo, int d, int h, int mi, bool utc) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d00%s", y, mo, d, h, mi, utc ? "Z" : "");
    return std::string(text);
  };
  auto offset = [](int minutes) {
    char text[16];
    int size = std::abs(minutes);
    std::snprintf(text, sizeof text, "%c%02d%02d", minutes < 0 ? '-' : '+', size / 60, size % 60);
    return std::string(text);
  };
  int listed = 0;
  for (int n = 0; n < 80; ++n) {
    int firstYear = pick(0, 3) == 0 ? pick(1583, 1900) : pick(1900, 2090), earliest = 2100;
    std::string parts;
    for (int p = pick(1, 4); p > 0; --p) {
      std::string rule = "FREQ=YEARLY";
      int month = pick(0, 3) ? pick(1, 12) : 0, form = pick(0, 3);
      int nth = pick(1, 4) * (pick(0, 1) ? 1 : -1);
      if (form == 0) rule += ";BYDAY=" + std::to_string(nth) + weekdays[pick(0, 6)];
      if (form == 1) {
        rule += std::string(";BYDAY=") + weekdays[pick(0, 6)] + ";BYMONTHDAY=";
        for (int d = pick(1, 25), i = 0; i < 7; ++i) rule += (i ? "," : "") + std::to_string(d + i);
      }
      if (form == 2) rule += std::string(";BYDAY=") + weekdays[pick(0, 6)];
      if (month) rule += ";BYMONTH=" + std::to_string(month);
      int year = firstYear + pick(0, 40);
      earliest = std::min(earliest, year);
      if (pick(0, 2) == 0)
        rule += ";UNTIL=" + stamp(year + pick(-2, 60), pick(1, 12), pick(1, 28), pick(0, 23),
                                  pick(0, 1) * 30, pick(0, 2) != 0);
      int from = pick(-12, 14) * 60 + (pick(0, 6) == 0 ? 30 : 0);
      int to = from + (pick(0, 2) == 0 ? 0 : pick(0, 1) ? 60 : -60);
      std::string kind = pick(0, 1) ? "STANDARD" : "DAYLIGHT";
      std::string text =
          "BEGIN:" + kind + "\r\nDTSTART:" +
          stamp(year, pick(1, 12), pick(1, 28), pick(0, 23), pick(0, 3) * 15, false) + "\r\n" +
          (pick(0, 9) ? "TZOFFSETFROM:" + offset(from) + "\r\n" : "") + "TZOFFSETTO:" + offset(to) +
          "\r\nRRULE:" + rule + "\r\n";
      if (pick(0, 5) == 0)
        text +=
            "RDATE:" +
            stamp(year + pick(0, 30), pick(1, 12), pick(1, 28), pick(0, 23), 0, pick(0, 3) == 0) +
            "\r\n";
      parts += text + "END:" + kind + "\r\n";
    }
    ParsedZone parsed(zone(parts));
    ASSERT_TRUE(parsed.component);
    icalcomponent* copy = listedZoneCopy(parsed.component);
    if (!copy) continue;
    ++listed;
    icaltimezone* original = zoneOf(ical().icalcomponent_new_clone(parsed.component));
    icaltimezone* listedZone = zoneOf(copy);
    EXPECT_EQ(differences(original, listedZone, std::max(1583, earliest - 2), 7 * 86400 + 3607,
                          "zone " + std::to_string(n), 3 * 3600),
              0)
        << parts;
    ical().icaltimezone_free(original, 1);
    ical().icaltimezone_free(listedZone, 1);
  }
  EXPECT_GT(listed, 30);
}

}  // namespace
