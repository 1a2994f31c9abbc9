// Zones whose rules are written out as dates. libical expands a zone's yearly rules with its
// recurrence iterator, and every iterator opens an ICU calendar: the first one in a process loads
// ICU's zone and calendar data, some 4 ms and 3 MB, for any zone. A copy in which each yearly rule
// of a plain form is replaced by RDATEs of the same changes, up to `listedLastYear`, is expanded
// by libical without an iterator and gives the same changes, so it reads the years before that
// one as the zone itself does.
#pragma once

#include <libical/ical.h>

// The last year whose changes a listed copy holds: it reads the times of the years before it.
inline constexpr int listedLastYear = 2100;

// A copy of the VTIMEZONE `zone` whose STANDARD and DAYLIGHT rules are written out as RDATEs up
// to `listedLastYear`; the caller's to free. Null, leaving the zone to libical, when one of its
// rules is of another form than yearly, every year, from 1583 on (before, libical counts in the
// Julian calendar), on one weekday of the month (the nth, or every one, or those of some days of
// the first change's month) or on the first change's date, ending never or at a date-time; when
// writing them out would take more than a real zone's few hundred changes; or when its changes
// do not begin, as wall times, in the order of their instants.
icalcomponent* listedZoneCopy(icalcomponent* zone);
