// Zones whose yearly rules begin centuries ago. Outlook writes every zone's rules from 1601, and
// libical expands a zone's changes from its first year up to the year of a time at the zone's
// first use, each change through ICU's calendar: a few milliseconds for every such zone. A copy
// whose rules begin 400 years later (the same Gregorian calendar, so the same weekdays and leap
// years) has the same changes from its first year on, and reads recent times the same way.
#pragma once

#include <libical/ical.h>

// A copy of a VTIMEZONE for the years from `fromYear` on.
struct LaterZone {
  icalcomponent* component = nullptr;  // the caller's to free; null: no copy
  int fromYear = 0;                    // times of this year and later read the same in it
};

// The later copy of `zone`; none when a part of it is other than a STANDARD or DAYLIGHT with one
// yearly rule of one weekday of one month, without end (a change once every year, whichever year
// it starts), or when its rules begin too late for a copy 400 years on (or more) to begin by 2001.
LaterZone laterZoneCopy(icalcomponent* zone);
