// Zones whose yearly rules begin centuries ago are read through a copy whose rules begin 400
// years later: it must give every time from its first year on as the original zone gives it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "ical_linux.h"
#include "ics_linux.h"
#include "ics_test_support.h"
#include "ics_zone_test_support.h"
#include "ics_zone_years_linux.h"

using namespace icstest;

namespace {

// As Outlook writes them: both rules from 1601.
const std::string westEurope = zone(
    "W. Europe Standard Time",
    part("STANDARD", "16010101T030000", "+0200", "+0100", "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10") +
        part("DAYLIGHT", "16010101T020000", "+0100", "+0200", "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3"));
const std::string eastAustralia = zone(
    "AUS Eastern Standard Time",
    part("STANDARD", "16010101T030000", "+1100", "+1000", "FREQ=YEARLY;BYDAY=1SU;BYMONTH=4") +
        part("DAYLIGHT", "16010101T020000", "+1000", "+1100", "FREQ=YEARLY;BYDAY=1SU;BYMONTH=10"));
const std::string eastAmerica = zone(
    "Eastern Standard Time",
    part("STANDARD", "16011104T020000", "-0400", "-0500", "FREQ=YEARLY;BYDAY=1SU;BYMONTH=11") +
        part("DAYLIGHT", "16010311T020000", "-0500", "-0400", "FREQ=YEARLY;BYDAY=2SU;BYMONTH=3"));

TEST(IcsZoneYearsTest, CopiedOnlyWhenEveryRuleChangesOnceAYear) {
  const char* yearly = "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10";
  struct Case {
    std::string name, text;
    int fromYear;  // 0: no copy
  } cases[] = {
      {"Outlook, Europe", westEurope, 2003},
      {"Outlook, Australia", eastAustralia, 2003},
      {"Outlook, America", eastAmerica, 2003},
      {"rules from 1970", zone("Z", part("STANDARD", "19701025T030000", "+0200", "+0100", yearly)),
       0},
      {"rules from 1900", zone("Z", part("STANDARD", "19001028T030000", "+0200", "+0100", yearly)),
       0},
      {"rules from 1200", zone("Z", part("STANDARD", "12001028T030000", "+0200", "+0100", yearly)),
       2002},
      {"parts from 1601 and 1950",
       zone("Z", part("STANDARD", "16010101T030000", "+0200", "+0100", yearly) +
                     part("DAYLIGHT", "19500101T020000", "+0100", "+0200",
                          "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3")),
       0},
      {"no rule", zone("Z", part("STANDARD", "16010101T000000", "+0100", "+0100", "")), 0},
      {"every Sunday of a month",
       zone("Z", part("STANDARD", "16010101T030000", "+0200", "+0100",
                      "FREQ=YEARLY;BYDAY=SU;BYMONTH=10")),
       0},
      {"fifth Sunday",
       zone("Z", part("STANDARD", "16010101T030000", "+0200", "+0100",
                      "FREQ=YEARLY;BYDAY=5SU;BYMONTH=10")),
       0},
      {"every other year",
       zone("Z", part("STANDARD", "16010101T030000", "+0200", "+0100",
                      "FREQ=YEARLY;INTERVAL=2;BYDAY=-1SU;BYMONTH=10")),
       0},
      {"an end",
       zone("Z", part("STANDARD", "16010101T030000", "+0200", "+0100",
                      "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10;UNTIL=19961027T010000Z")),
       0},
      {"a month day",
       zone("Z", part("STANDARD", "16010101T030000", "+0200", "+0100",
                      "FREQ=YEARLY;BYMONTHDAY=25;BYMONTH=10")),
       0},
      {"two months",
       zone("Z", part("STANDARD", "16010101T030000", "+0200", "+0100",
                      "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3,10")),
       0},
      {"monthly",
       zone("Z", part("STANDARD", "16010101T030000", "+0200", "+0100", "FREQ=MONTHLY;BYDAY=-1SU")),
       0},
  };
  for (const Case& c : cases) {
    ParsedZone parsed(c.text);
    ASSERT_TRUE(parsed.component) << c.name;
    LaterZone later = laterZoneCopy(parsed.component);
    EXPECT_EQ(later.component != nullptr, c.fromYear != 0) << c.name;
    if (!later.component) continue;
    EXPECT_EQ(later.fromYear, c.fromYear) << c.name;
    ical().icalcomponent_free(later.component);
  }
}

// Every hour of the years from the copy's first on, both ways: as an instant to a wall time, and
// as a wall time (twice-read and skipped hours among them) to an instant.
TEST(IcsZoneYearsTest, CopyReadsEveryTimeAsTheOriginal) {
  for (const std::string& text : {westEurope, eastAustralia, eastAmerica}) {
    ParsedZone parsed(text);
    ASSERT_TRUE(parsed.component);
    LaterZone later = laterZoneCopy(parsed.component);
    ASSERT_TRUE(later.component);
    icaltimezone* original = zoneOf(ical().icalcomponent_new_clone(parsed.component));
    icaltimezone* copy = zoneOf(later.component);
    int differences = 0;
    auto first = std::chrono::sys_days(std::chrono::year(later.fromYear) / 1 / 1);
    auto last = std::chrono::sys_days(std::chrono::year(2046) / 1 / 1);
    for (std::int64_t hour = first.time_since_epoch().count() * 24;
         hour < last.time_since_epoch().count() * 24; ++hour) {
      if (!readsAlike(original, copy, hour * 3600) && ++differences < 5)
        ADD_FAILURE() << text.substr(0, 50) << " hour " << hour;
    }
    EXPECT_EQ(differences, 0);
    ical().icaltimezone_free(original, 1);
    ical().icaltimezone_free(copy, 1);
  }
}

// Through the store: a daily series at 02:30, the hour that summer time skips in spring and
// repeats in autumn, in Outlook's zone for Western Europe reads as in Europe/Berlin (whose rules
// are the same since 1996), before the copy's first year and after it.
TEST(IcsZoneYearsTest, OutlookZoneReadsAsTheSystemZone) {
  useTestZone();
  auto startsIn = [](const std::string& tzid, const std::string& zones) {
    std::string file =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + zones +
        "BEGIN:VEVENT\r\nUID:s\r\nDTSTART;TZID=" + tzid +
        ":20000301T023000\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY;UNTIL=20081231T000000Z\r\n"
        "EXDATE;TZID=" +
        tzid +
        ":20030330T023000,20031026T023000\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n";
    std::vector<std::string> found;
    Instant from = at("2000-01-01T00:00:00"), to = at("2009-01-01T00:00:00");
    for (IcsSeries& series : readIcsSeries(file, Calendar{"c", "C", ""}, "z.ics", from, to))
      while (auto next = nextOccurrence(series, from, to)) found.push_back(text(next->start));
    return found;
  };
  auto outlook = startsIn("W. Europe Standard Time", westEurope);
  EXPECT_EQ(outlook.size(), 3225u);  // 2000-03-01 to 2008-12-30, less the two EXDATEs
  EXPECT_EQ(outlook, startsIn("Europe/Berlin", ""));
}

}  // namespace
