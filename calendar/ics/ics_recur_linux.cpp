// Walking one event's instances in order of start: DTSTART and RDATEs merged with the instances
// of its RRULEs, less EXDATEs and the instances that overrides replace. Nothing is expanded
// before it is asked for, so a series costs what the caller takes of it.
#include <algorithm>

#include "ical_linux.h"
#include "ics_linux.h"
#include "ics_time_linux.h"

namespace {

using std::chrono::days;

// Work units (ics_rule_linux.h) of a conversion between a wall time and an instant, by the C
// library's local time or by libical's zone. Past the last year that libical expands a zone to
// (2582), it expands all of the zone's changes again at every conversion: some 30 ms here.
constexpr std::int64_t conversionWork = 120;
constexpr std::int64_t farZoneWork = 5'000'000;
constexpr WallSeconds lastExpandedWall = 19'344'441'600;  // 2583-01-01

void fill(IcsSeries& series, IcsRule& rule) {
  while (!rule.pending && !usedUp(series)) {
    if (!rule.waiting.empty() && (rule.walk.done || rule.waiting.front().shows <= rule.walked)) {
      rule.pending = rule.waiting.front().instance;
      rule.waiting.erase(rule.waiting.begin());
      return;
    }
    if (rule.walk.done) return;
    std::int64_t walked = walkWork(rule.walk);
    auto wall = nextRecurrence(rule.walk, series.periods);
    auto at = wall ? instantOfWall(*wall, series.zone, series.allDay) : std::nullopt;
    WallSeconds shows = at && !series.allDay ? wallSecondsAt(*at, series.zone) : wall.value_or(0);
    series.budget->spent += walkWork(rule.walk) - walked;
    if (wall)
      series.budget->spent += (at && !series.allDay ? 2 : 1) * conversionCost(series, *wall);
    if (wall && !at) rule.walk.done = true;
    if (!at) continue;
    rule.walked = *wall;
    auto later = std::find_if(rule.waiting.begin(), rule.waiting.end(),
                              [&](const IcsRule::Waiting& w) { return w.instance.start > *at; });
    rule.waiting.insert(later, {{*at, *at, *wall, false}, shows});
  }
}

bool contains(const std::vector<Instant>& sorted, Instant at) {
  return std::binary_search(sorted.begin(), sorted.end(), at);
}

bool dropped(const IcsSeries& series, const IcsInstance& instance) {
  return contains(series.excluded, instance.start) || contains(series.overridden, instance.start) ||
         std::binary_search(series.excludedDays.begin(), series.excludedDays.end(),
                            wallDayOf(instance.wall)) ||
         (series.windowStart && instance.start < *series.windowStart);
}

// Moves an instance of a window by the shift of the override that opened it.
void giveShift(const IcsSeries& series, IcsInstance& instance) {
  if (series.shift == 0) return;
  instance.wall += series.shift;
  auto moved = instantOfWall(instance.wall, series.zone, series.allDay);
  if (!moved) return;
  instance.end += *moved - instance.start;
  instance.start = *moved;
}

// The next instance by start, before the range test; none when the series is used up.
std::optional<IcsInstance> nextInstance(IcsSeries& series) {
  // The RDATEs before the range that were left unread come first, each a step as it would have
  // been, rules filled as every step fills them: the walk is used up where it would have been.
  for (; series.owedSteps > 0 && !series.finished && !usedUp(series); --series.owedSteps) {
    ++series.steps;
    series.budget->spent += static_cast<std::int64_t>(series.rules.size());
    for (IcsRule& rule : series.rules) fill(series, rule);
  }
  while (!series.finished && !usedUp(series)) {
    ++series.steps;
    // Each rule is asked for its next instance, whether or not it has one waiting.
    series.budget->spent += static_cast<std::int64_t>(series.rules.size());
    std::optional<IcsInstance>* earliestRule = nullptr;
    for (IcsRule& rule : series.rules) {
      fill(series, rule);
      if (rule.pending && (!earliestRule || rule.pending->start < (*earliestRule)->start))
        earliestRule = &rule.pending;
    }
    bool fromDates =
        series.nextDate < series.dates.size() &&
        (!earliestRule || series.dates[series.nextDate].start <= (*earliestRule)->start);
    if (!fromDates && !earliestRule) break;
    IcsInstance instance = fromDates ? series.dates[series.nextDate++] : **earliestRule;
    if (!fromDates) earliestRule->reset();
    if (series.last && instance.start <= *series.last) continue;
    if (series.windowEnd && instance.start >= *series.windowEnd) break;
    series.last = instance.start;
    if (dropped(series, instance)) continue;
    instance.original = instance.start;
    if (series.shift != 0 || series.allDay || series.lengthDays != 0)
      series.budget->spent += conversionCost(series, instance.wall);  // its shift or its end
    giveShift(series, instance);
    if (!instance.fixedEnd)
      instance.end = endAfter(instance.start, instance.wall, series.zone, series.allDay,
                              series.lengthDays, series.length);
    return instance;
  }
  series.finished = true;
  return std::nullopt;
}

// UNTIL as a wall time of the series: a time in UTC in the series' zone, a floating time as it
// stands; with a date DTSTART only its date counts, and a date UNTIL of a timed series ends
// at its midnight. One in UTC after `after` is none: the walk stops before it anyway, and placing
// it would cost milliseconds far in the future (the last second of 9999 falls in the year 10000
// east of Greenwich, which no wall time reads).
WallSeconds untilWall(const icaltimetype& until, const icaltimetype& start, icaltimezone* zone,
                      Instant after) {
  if (ical().icaltime_is_null_time(until)) return INT64_MAX;
  WallSeconds written = wallSecondsOf(until);
  if (written == wallUnknown) return INT64_MAX;
  if (start.is_date) return std::int64_t{wallDayOf(written)} * wallDaySeconds;
  if (until.is_date || !ical().icaltime_is_utc(until)) return written;
  auto at = instantOf(until);
  if (!at) return written;
  if (*at > after) return INT64_MAX;
  WallSeconds wall = wallSecondsAt(*at, zone);
  return wall == wallUnknown ? written : wall;
}

}  // namespace

std::int64_t zoneWork(const icaltimezone* zone, bool date, WallSeconds wall) {
  bool zoned = zone && !date && zone != ical().icaltimezone_get_utc_timezone();
  return zoned && wall >= lastExpandedWall ? farZoneWork : conversionWork;
}

std::int64_t conversionCost(const IcsSeries& series, WallSeconds wall) {
  return zoneWork(series.zone, series.allDay, wall);
}

std::int64_t timeWork(const icaltimetype& time, WallSeconds wall) {
  if (ical().icaltime_is_utc(time)) return conversionWork;
  return zoneWork(time.zone, time.is_date, wall);
}

std::int64_t timeWork(const icaltimetype& time) {
  return ical().icaltime_is_utc(time) ? conversionWork : timeWork(time, wallSecondsOf(time));
}

void startRules(IcsSeries& series, icalcomponent* event, icaltimetype start, Instant from,
                Instant to) {
  WallSeconds startWall = wallSecondsOf(start);
  // Once the file's work is spent its rules give nothing: they need not be started.
  if (startWall == wallUnknown || spentUp(*series.budget) ||
      !ical().icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY))
    return;
  // Instances after the range are never needed, nor are those that end before it.
  WallSeconds stop = wallSecondsAt(to + days(2), series.zone);
  Instant skipTo = from - series.length - days(series.lengthDays) - days(2);
  std::int64_t& spent = series.budget->spent;
  spent += conversionCost(series, stop);
  for (icalproperty* p = ical().icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p;
       p = ical().icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
    if (spentUp(*series.budget)) break;
    icalrecurrencetype rule = ical().icalproperty_get_rrule(p);
    auto walk = recurWalkOf(rule, startWall, start.is_date);
    if (!walk) continue;
    WallSeconds until = untilWall(rule.until, start, series.zone, to + days(4));
    walk->until = std::min(stop, until);
    WallSeconds skipWall = wallSecondsAt(skipTo, series.zone);
    skipRecurrence(*walk, skipWall);
    // Where it starts and its UNTIL in UTC, as wall times of the series' zone: an UNTIL far in
    // the future costs as much to place as any other time there.
    bool utcUntil = ical().icaltime_is_utc(rule.until) && !rule.until.is_date && !start.is_date;
    spent += walkWork(*walk) + conversionCost(series, skipWall) +
             conversionCost(series, utcUntil && until != INT64_MAX ? until : skipWall);
    series.rules.push_back({std::move(*walk), std::nullopt, {}, 0});
  }
  ical().icalerror_clear_errno();
}

bool usedUp(const IcsSeries& series) {
  return series.steps >= icsSeriesStepLimit || series.periods >= icsSeriesStepLimit ||
         spentUp(*series.budget);
}

std::optional<IcsInstance> nextOccurrence(IcsSeries& series, Instant start, Instant end) {
  while (auto instance = nextInstance(series)) {
    if (instance->start >= end) break;
    if (instance->end > start || instance->start >= start) return instance;
  }
  series.finished = true;
  return std::nullopt;
}
