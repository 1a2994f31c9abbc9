// The dates of an event besides its DTSTART: its RDATEs and EXDATEs, read by libical or before it
// (ics_dates_linux.h), as the instants of its series.
#pragma once

#include <chrono>

#include "ics_dates_linux.h"
#include "ics_linux.h"

// A DURATION's calendar days (weeks included; bounded to ten thousand years), which keep the
// wall clock, and the exact rest.
int durationDays(const icaldurationtype& d);
std::chrono::milliseconds durationExact(const icaldurationtype& d);

// Where the instants of the dates read before libical are needed. A timed series of DTSTART and
// rules, read for [from, to), passes over its instances before the range at the same cost
// whether they are there or not, and walks its rules no farther than two days after it: only
// a date that could name DTSTART or an instance from the range's start (less the length) to that
// walk's end changes anything. A wall time lies at most its zone's reach from its instant, so a
// date farther away needs no conversion.
struct DateRange {
  bool all = true;  // every date is needed
  WallSeconds from = 0, to = 0, start = 0;
};

// The range for `series` as its DTSTART alone gives it; `wholeWalk`: every date is needed.
DateRange dateRange(const IcsSeries& series, bool wholeWalk, Instant from, Instant to);

// Adds the RDATEs of `event` (those that libical read, or those read before it: `written`, may be
// null) to the instances of `series`, in order of start, less those that `range` does not need.
// False when the event has none.
bool readDates(IcsSeries& series, icalcomponent* event, const IcsWrittenDates* written,
               icalcomponent* calendar, const DateRange& range);

// The EXDATEs of `event`, as readDates reads RDATEs, in order for the walk's binary search.
void readExclusions(IcsSeries& series, icalcomponent* event, const IcsWrittenDates* written,
                    icalcomponent* calendar, const DateRange& range);
