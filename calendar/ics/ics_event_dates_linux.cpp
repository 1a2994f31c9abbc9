#include "ics_event_dates_linux.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "ical_linux.h"
#include "ics_parts_linux.h"
#include "ics_properties_linux.h"
#include "ics_time_linux.h"

namespace {

// The zones of the written dates of one event, and the reach of each, looked up once: events
// of thousands of dates name one zone or two.
struct WrittenZones {
  std::vector<icaltimezone*> zones;
  std::vector<bool> reached;                         // by TZID: its reach was looked up
  std::vector<std::optional<std::int64_t>> reaches;  // and is this
  WrittenZones(const IcsWrittenDates& written, icalcomponent* calendar)
      : zones(writtenZones(written, calendar)),
        reached(zones.size(), false),
        reaches(zones.size()) {}
};

// Where a written date (`when`: it with its zone; `wall`: its wall time) lies for `range`: 0
// where it is needed, -1 before the range and 1 after it, where it changes nothing.
int placeOf(const DateRange& range, const IcsWrittenTime& time, const icaltimetype& when,
            WallSeconds wall, WrittenZones& known) {
  if (range.all || when.is_date) return 0;
  std::optional<std::int64_t> reach = 0;
  if (!time.utc) {
    if (!known.reached[time.tzid])
      known.reaches[time.tzid] = zoneReach(const_cast<icaltimezone*>(when.zone));
    known.reached[time.tzid] = true;
    reach = known.reaches[time.tzid];
  }
  // Near the first day of the year 1 a time may have no instant, and so no place in the walk.
  if (!reach || wall == wallUnknown || wall - *reach - wallDaySeconds < firstWall) return 0;
  bool nearStart = wall + *reach + wallDaySeconds >= range.start &&
                   wall - *reach - wallDaySeconds <= range.start;
  if (nearStart) return 0;
  return wall + *reach < range.from ? -1 : wall - *reach > range.to ? 1 : 0;
}

// An RDATE of one date or date-time (or the start of a period); false when it has no instant.
bool addDate(IcsSeries& series, icaltimetype when, bool period, IcsInstance& instance) {
  // Its instant, its wall time in the series' zone, and the end of a period.
  series.budget->spent += (period ? 3 : 2) * timeWork(when);
  auto at = instantOf(when);
  if (!at) return false;
  WallSeconds wall = when.is_date ? wallSecondsOf(when) : wallSecondsAt(*at, series.zone);
  // A date alone takes the series' length from the walk.
  instance = IcsInstance{*at, *at, wall, period};
  return true;
}

// The RDATEs that libical read: those of odd forms, and every one of their event's, whose order
// decides which of two of one start is kept. All are converted, as libical gives them.
void readParsedDates(IcsSeries& series, icalcomponent* event, icalcomponent* calendar) {
  for (icalproperty* p = ical().icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
       p = ical().icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
    // Once the file's work is spent the series gives nothing: the rest need not be read.
    if (spentUp(*series.budget)) break;
    icaldatetimeperiodtype value = ical().icalproperty_get_rdate(p);
    bool period = ical().icaltime_is_null_time(value.time);
    IcsInstance instance;
    if (!addDate(series, zonedTime(p, period ? value.period.start : value.time, calendar), period,
                 instance))
      continue;
    if (period && !ical().icaltime_is_null_time(value.period.end)) {
      auto end = instantOf(zonedTime(p, value.period.end, calendar));
      instance.end = std::max(instance.start, end.value_or(instance.start));
    } else if (period && !value.period.duration.is_neg) {
      icaldurationtype d = value.period.duration;
      instance.end = endAfter(instance.start, instance.wall, series.zone, false, durationDays(d),
                              durationExact(d));
    }
    series.dates.push_back(instance);
  }
}

void exclude(IcsSeries& series, icaltimetype when) {
  if (when.is_date != series.allDay) {
    series.excludedDays.push_back(wallDay(when));
    return;
  }
  series.budget->spent += timeWork(when);
  if (auto at = instantOf(when)) series.excluded.push_back(*at);
}

}  // namespace

int durationDays(const icaldurationtype& d) {
  return static_cast<int>(std::min(d.weeks * 7 + d.days, 3660000u));
}

std::chrono::milliseconds durationExact(const icaldurationtype& d) {
  return std::chrono::hours(d.hours) + std::chrono::minutes(d.minutes) +
         std::chrono::seconds(d.seconds);
}

DateRange dateRange(const IcsSeries& series, bool wholeWalk, Instant from, Instant to) {
  DateRange range;
  auto reach = zoneReach(series.zone);
  range.all =
      wholeWalk || series.allDay || series.lengthDays != 0 || series.dates.size() != 1 || !reach;
  if (range.all) return range;
  range.from = scanSecondsOf(from - series.length, false) - 2 * wallDaySeconds;
  range.to = scanSecondsOf(to, false) + 4 * wallDaySeconds + 2 * *reach;
  range.start = scanSecondsOf(series.dates.front().start, false);
  return range;
}

bool readDates(IcsSeries& series, icalcomponent* event, const IcsWrittenDates* written,
               icalcomponent* calendar, const DateRange& range) {
  size_t before = series.dates.size();
  readParsedDates(series, event, calendar);
  bool any = series.dates.size() != before ||
             ical().icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
  if (written && !written->rdates.empty()) {
    any = true;
    WrittenZones known(*written, calendar);
    // The walk stops at the first instance after the range. The dates an EXDATE or an override
    // drops before it are steps, each paid for the rules it asks: with rules, those after the
    // range are read.
    bool ruled = ical().icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    for (const IcsWrittenTime& time : written->rdates) {
      if (spentUp(*series.budget)) break;
      icaltimetype when = writtenTime(time, known.zones);
      WallSeconds wall = wallSecondsOf(when);
      IcsInstance instance;
      // One far from the range costs what reading it would; one before it is also a step.
      int place = placeOf(range, time, when, wall, known);
      if (place < 0 || (place > 0 && !ruled)) {
        series.budget->spent += 2 * timeWork(when, wall);
        if (place < 0) ++series.owedSteps;
      } else if (addDate(series, when, false, instance)) {
        series.dates.push_back(instance);
      }
    }
  }
  std::stable_sort(series.dates.begin(), series.dates.end(),
                   [](const IcsInstance& a, const IcsInstance& b) { return a.start < b.start; });
  return any;
}

void readExclusions(IcsSeries& series, icalcomponent* event, const IcsWrittenDates* written,
                    icalcomponent* calendar, const DateRange& range) {
  for (icalproperty* p = ical().icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
       p = ical().icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
    if (spentUp(*series.budget)) break;
    exclude(series, exdateTime(p, calendar));
  }
  if (written && !written->exdates.empty()) {
    WrittenZones known(*written, calendar);
    for (const IcsWrittenTime& time : written->exdates) {
      if (spentUp(*series.budget)) break;
      icaltimetype when = writtenTime(time, known.zones);
      WallSeconds wall = wallSecondsOf(when);
      // One far from the range costs what reading it would.
      if (placeOf(range, time, when, wall, known) != 0)
        series.budget->spent += timeWork(when, wall);
      else
        exclude(series, when);
    }
  }
  std::sort(series.excluded.begin(), series.excluded.end());
  std::sort(series.excludedDays.begin(), series.excludedDays.end());
}
