// The event properties that the store reads, from libical's components.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ical_linux.h"
#include "ics_dates_linux.h"
#include "store.h"

// A time property's value with the zone that its TZID names attached (see zoneForTzid).
icaltimetype zonedTime(icalproperty* property, icaltimetype time, icalcomponent* calendar);

// An EXDATE's value, zoned: what icalproperty_get_exdate gives, without the search of libical's
// zones by name that it makes for each date with a TZID (which zonedTime then replaces).
icaltimetype exdateTime(icalproperty* property, icalcomponent* calendar);

// The zones of the TZIDs that `dates` names, in its order: looked up once for all its values.
std::vector<icaltimezone*> writtenZones(const IcsWrittenDates& dates, icalcomponent* calendar);
// An EXDATE value read by the store itself (ics_dates_linux.h), as exdateTime gives it; `zones`
// are the writtenZones of its dates.
icaltimetype writtenTime(const IcsWrittenTime& written, const std::vector<icaltimezone*>& zones);

// The value of the first property of `kind` of `event`, zoned; the null time when it is absent.
icaltimetype propertyTime(icalcomponent* event, icalproperty_kind kind, icalcomponent* calendar);

// TRANSP, overridden by X-MICROSOFT-CDO-BUSYSTATUS when present: 0 busy, 1 free, 2 tentative,
// 3 out of office.
long availabilityOf(icalcomponent* event);

// STATUS: 3 cancelled, 2 tentative, 1 confirmed, 0 none.
long statusOf(icalcomponent* event);

// A hash of the calendar and the file, "/", and the UID ("#" and `index` without one): unique
// in the store, the same in every run, shared by a series and its overrides.
std::string eventIdentifierOf(const Calendar& calendar, std::string_view fileName,
                              const std::string& uid, size_t index);

// How many entries a BY list of a rule holds (libical ends a shorter list with a mark).
template <size_t size>
std::int64_t listedCount(const short (&values)[size]) {
  std::int64_t count = 0;
  while (count < static_cast<std::int64_t>(size) && values[count] != ICAL_RECURRENCE_ARRAY_MAX)
    ++count;
  return count;
}

// A zone whose yearly rules could give more changes than this up to the year 9999 is no real
// zone; a real one gives a few a year.
inline constexpr std::int64_t zoneChangeLimit = 500000;

// Removes the VTIMEZONEs of `calendar` whose rules are anything but yearly, whose yearly rules
// could give over zoneChangeLimit changes, or that hold over 1,000 RDATEs: not real zones, and
// libical could expand them for a very long time. Their TZIDs are then looked up elsewhere.
void dropHostileZones(icalcomponent* calendar);

// Whether a VTIMEZONE (one that dropHostileZones keeps) is as small as real zones are: yearly
// rules that give a few changes a year, and at most 1,000 RDATEs.
bool ordinaryZone(icalcomponent* zone);
