// Helpers for the tests of the copies through which zones are read: VTIMEZONE texts, parsed
// zones, and the fields of times compared.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "ical_linux.h"

namespace icstest {

// A STANDARD or DAYLIGHT part, with the RRULE `rule` unless it is empty.
inline std::string part(const char* kind, const char* start, const char* from, const char* to,
                        const std::string& rule) {
  std::string text = std::string("BEGIN:") + kind + "\r\nDTSTART:" + start +
                     "\r\nTZOFFSETFROM:" + from + "\r\nTZOFFSETTO:" + to + "\r\n";
  if (!rule.empty()) text += "RRULE:" + rule + "\r\n";
  return text + "END:" + kind + "\r\n";
}

inline std::string zone(const std::string& tzid, const std::string& parts) {
  return "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\n" + parts + "END:VTIMEZONE\r\n";
}

// A VTIMEZONE text parsed by libical, freed with the value.
struct ParsedZone {
  icalcomponent* component = nullptr;
  explicit ParsedZone(const std::string& text) {
    EXPECT_TRUE(loadIcal());
    component = ical().icalparser_parse_string(text.c_str());
  }
  ~ParsedZone() {
    if (component) ical().icalcomponent_free(component);
  }
  ParsedZone(const ParsedZone&) = delete;
  ParsedZone& operator=(const ParsedZone&) = delete;
};

// A zone made of `component`, which it takes; the caller's to free.
inline icaltimezone* zoneOf(icalcomponent* component) {
  icaltimezone* zone = ical().icaltimezone_new();
  EXPECT_TRUE(ical().icaltimezone_set_component(zone, component));
  return zone;
}

inline bool sameFields(const icaltimetype& a, const icaltimetype& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

// The wall time of `seconds` counted from 1970, with no zone.
inline icaltimetype timeAt(std::int64_t seconds) {
  std::chrono::sys_seconds at{std::chrono::seconds(seconds)};
  auto day = std::chrono::floor<std::chrono::days>(at);
  std::chrono::year_month_day date(day);
  std::chrono::hh_mm_ss clock(at - day);
  icaltimetype time = ical().icaltime_null_time();
  time.year = int(date.year()), time.month = int(unsigned(date.month()));
  time.day = int(unsigned(date.day()));
  time.hour = int(clock.hours().count()), time.minute = int(clock.minutes().count());
  time.second = int(clock.seconds().count());
  return time;
}

// Whether `copy` reads `seconds` as `original` does both ways: as an instant to a wall time, and
// as a wall time (a skipped or twice-read one among them) to an instant.
inline bool readsAlike(icaltimezone* original, icaltimezone* copy, std::int64_t seconds) {
  icaltimezone* utc = ical().icaltimezone_get_utc_timezone();
  icaltimetype asUtc = timeAt(seconds), wallA = timeAt(seconds), wallB = timeAt(seconds);
  asUtc.zone = utc, wallA.zone = original, wallB.zone = copy;
  return sameFields(ical().icaltime_convert_to_zone(asUtc, original),
                    ical().icaltime_convert_to_zone(asUtc, copy)) &&
         sameFields(ical().icaltime_convert_to_zone(wallA, utc),
                    ical().icaltime_convert_to_zone(wallB, utc));
}

}  // namespace icstest
