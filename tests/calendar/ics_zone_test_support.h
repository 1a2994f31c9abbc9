// Helpers for the tests of the copies through which zones are read: VTIMEZONE texts, parsed
// zones, and the fields of times compared.
#pragma once

#include <gtest/gtest.h>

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

}  // namespace icstest
