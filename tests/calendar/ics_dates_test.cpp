// EXDATE lines read by the store itself: each form it takes is read as libical reads it, and
// every other form is left to libical.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ical_linux.h"
#include "ics_dates_linux.h"
#include "ics_properties_linux.h"
#include "ics_test_support.h"

using namespace icstest;

namespace {

const char* const zone =
    "BEGIN:VTIMEZONE\r\nTZID:Office Time\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
    "TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

bool sameTime(const icaltimetype& a, const icaltimetype& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second && a.is_date == b.is_date && a.zone == b.zone;
}

TEST(IcsDatesTest, FormsTakenAreReadAsLibicalReadsThem) {
  useTestZone();
  ASSERT_TRUE(loadIcal());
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
  for (const Case& c : cases) {
    IcsWrittenDates written;
    ASSERT_EQ(readWrittenExdate(c.line, written), c.taken) << c.line;
    if (!c.taken) {
      EXPECT_TRUE(written.exdates.empty()) << c.line;
      continue;
    }
    std::string text = std::string("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n") + zone +
                       "BEGIN:VEVENT\r\nUID:x\r\nDTSTART:20240110T100000Z\r\n" + c.line +
                       "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    icalcomponent* calendar = ical().icalparser_parse_string(text.c_str());
    ASSERT_TRUE(calendar) << c.line;
    icalcomponent* event =
        ical().icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
    std::vector<icaltimetype> expected;
    for (icalproperty* p = ical().icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = ical().icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY))
      expected.push_back(exdateTime(p, calendar));
    ASSERT_EQ(written.exdates.size(), expected.size()) << c.line;
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_TRUE(sameTime(writtenTime(written, written.exdates[i], calendar), expected[i]))
          << c.line << " #" << i;
    ical().icalcomponent_free(calendar);
  }
}

}  // namespace
