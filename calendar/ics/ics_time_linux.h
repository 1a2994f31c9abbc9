// Wall times of iCalendar files turned into instants: zones by TZID, local time for the rest.
#pragma once

#include <libical/ical.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "ics_rule_linux.h"
#include "instant.h"

// The zone that a TZID names, looked up in this order: the system zone database, a VTIMEZONE of
// `calendar` (may be null), the Windows zone names that some mail programs write (through ICU).
// Null when none knows it, and also for an absent TZID: such times are read in local time.
icaltimezone* zoneForTzid(const char* tzid, icalcomponent* calendar);

// Makes the VTIMEZONEs of `calendars` (the VCALENDARs of one file) that `ordinary` accepts the
// ones that zoneForTzid gives for them until the next call: copies kept for the process, one
// for each text, so that files that carry the same zone share it and libical expands its rules
// once. Other zones, and those past the process's bound of copies, stay the file's own.
void shareFileZones(const std::vector<icalcomponent*>& calendars,
                    bool (*ordinary)(icalcomponent* zone));
// Whether `zone` is one of the file's own, of the VCALENDARs of the last shareFileZones call:
// it lives as long as the file's parsed tree.
bool isFileZone(const icaltimezone* zone);

// The farthest that a wall time of `zone` (null: local time) lies from its instant, in seconds:
// the largest offset that the zone's STANDARD and DAYLIGHT parts name, two days for local time.
// None when that is not known.
std::optional<std::int64_t> zoneReach(icaltimezone* zone);

// Whether the system zone database knows a zone by this name (not a Windows name).
bool isSystemZone(const std::string& tzid);

// The instant of a wall time: a date is local midnight; a time in UTC or with a zone is
// converted; a floating time is local time. None for a time that is null or out of range.
std::optional<Instant> instantOf(icaltimetype time);

// The day number (days since 1970-01-01) of the calendar date of a wall time, zone ignored.
std::int32_t wallDay(icaltimetype time);

// A wall time as seconds since 1970 on its own clock (a date at its midnight), zone ignored;
// wallUnknown for a time that is null or out of range.
inline constexpr WallSeconds wallUnknown = INT64_MIN;
// The first and the last second of the years 1 to 9999, which the store reads.
inline constexpr WallSeconds firstWall = -62135596800, lastWall = 253402300799;
WallSeconds wallSecondsOf(icaltimetype time);

// The instant of a wall time of a zone (null: local time), or of a date (local midnight); none
// out of range.
std::optional<Instant> instantOfWall(WallSeconds wall, icaltimezone* zone, bool date);

// The end of an instance that starts at `start` (wall time `wall`) and lasts `days` calendar
// days and then `exact`. Days keep the wall clock: across a change of summer time a day lasts
// 23 or 25 hours. A date's days end at local midnight. Never before the start.
Instant endAfter(Instant start, WallSeconds wall, icaltimezone* zone, bool date, std::int64_t days,
                 std::chrono::milliseconds exact);

// The wall time of an instant in a zone (null: local time), as libical keeps times.
icaltimetype wallTimeOf(Instant instant, icaltimezone* zone);

// The same as seconds on that wall clock (wallSecondsOf).
WallSeconds wallSecondsAt(Instant instant, icaltimezone* zone);

// Local midnight at the start of day number `day`; none when out of range.
std::optional<Instant> localMidnight(std::int32_t day);
