// Walking one event's instances in order of start: DTSTART and RDATEs merged with the instances
// of its RRULEs, less EXDATEs and the instances that overrides replace. Nothing is expanded
// before it is asked for, so a series costs what the caller takes of it.
#include <algorithm>

#include "ical_linux.h"
#include "ics_linux.h"
#include "ics_time_linux.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::days;

bool limitedByDay(const icalrecurrencetype& rule) {
  return rule.by_day[0] != ICAL_RECURRENCE_ARRAY_MAX ||
         rule.by_month_day[0] != ICAL_RECURRENCE_ARRAY_MAX ||
         rule.by_year_day[0] != ICAL_RECURRENCE_ARRAY_MAX ||
         rule.by_week_no[0] != ICAL_RECURRENCE_ARRAY_MAX ||
         rule.by_month[0] != ICAL_RECURRENCE_ARRAY_MAX ||
         rule.by_set_pos[0] != ICAL_RECURRENCE_ARRAY_MAX;
}

// libical steps a rule by its frequency until the BY parts match; a sub-daily step under a
// day-level limit that never matches would take centuries of seconds.
bool walkable(const icalrecurrencetype& rule) {
  switch (rule.freq) {
    case ICAL_DAILY_RECURRENCE:
    case ICAL_WEEKLY_RECURRENCE:
    case ICAL_MONTHLY_RECURRENCE:
    case ICAL_YEARLY_RECURRENCE:
      return true;
    case ICAL_SECONDLY_RECURRENCE:
    case ICAL_MINUTELY_RECURRENCE:
    case ICAL_HOURLY_RECURRENCE:
      return !limitedByDay(rule);
    default:
      return false;
  }
}

// `wall` as a time of the series: the date of `wall` at DTSTART's time of day and zone.
icaltimetype likeStart(icaltimetype wall, const icaltimetype& start) {
  wall.hour = start.is_date ? 0 : start.hour;
  wall.minute = start.is_date ? 0 : start.minute;
  wall.second = start.is_date ? 0 : start.second;
  wall.is_date = start.is_date;
  wall.zone = start.zone;
  return wall;
}

bool overBudget(const IcsSeries& series) {
  return series.steps >= icsSeriesStepLimit || series.document->spent > icsFileWorkLimit;
}

void fill(IcsSeries& series, IcsRule& rule) {
  if (rule.pending || !rule.iterator || overBudget(series)) return;
  Clock::time_point begun = Clock::now();
  icaltimetype next = ical().icalrecur_iterator_next(rule.iterator.get());
  series.document->spent += Clock::now() - begun;
  auto at = instantOf(next);
  if (!at) {
    rule.iterator.reset();
    return;
  }
  rule.pending = IcsInstance{*at, *at, wallDay(next), false};
}

bool contains(const std::vector<Instant>& sorted, Instant at) {
  return std::binary_search(sorted.begin(), sorted.end(), at);
}

bool dropped(const IcsSeries& series, const IcsInstance& instance) {
  return contains(series.excluded, instance.start) || contains(series.overridden, instance.start) ||
         std::binary_search(series.excludedDays.begin(), series.excludedDays.end(),
                            instance.wallDay);
}

void giveLength(const IcsSeries& series, IcsInstance& instance) {
  if (instance.fixedEnd) return;
  Instant base = instance.start;
  if (series.allDay) base = localMidnight(instance.wallDay + series.lengthDays).value_or(base);
  instance.end = std::max(instance.start, base + series.length);
}

// The next instance by start, before the range test; none when the series is used up.
std::optional<IcsInstance> nextInstance(IcsSeries& series) {
  while (!series.finished && !overBudget(series)) {
    ++series.steps;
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
    series.last = instance.start;
    if (dropped(series, instance)) continue;
    giveLength(series, instance);
    return instance;
  }
  series.finished = true;
  return std::nullopt;
}

}  // namespace

void startRules(IcsSeries& series, icalcomponent* event, icaltimetype start, Instant from,
                Instant to) {
  Instant stop = to + days(2);
  Instant skipTo = from - series.length - days(series.lengthDays) - days(2);
  for (icalproperty* p = ical().icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p;
       p = ical().icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
    if (series.document->spent > icsFileWorkLimit) return;
    icalrecurrencetype rule = ical().icalproperty_get_rrule(p);
    if (!walkable(rule)) continue;
    // Instances after the range are never needed; an UNTIL near it keeps libical's search short.
    auto until = instantOf(rule.until);
    if (ical().icaltime_is_null_time(rule.until) || !until || *until > stop)
      rule.until = likeStart(wallTimeOf(stop, series.zone), start);
    Clock::time_point begun = Clock::now();
    IcsRule walk;
    walk.iterator.reset(ical().icalrecur_iterator_new(rule, start));
    auto startAt = instantOf(start);
    if (walk.iterator && rule.count == 0 && startAt && skipTo > *startAt &&
        !ical().icalrecur_iterator_set_start(walk.iterator.get(),
                                             likeStart(wallTimeOf(skipTo, series.zone), start)))
      walk.iterator.reset();
    series.document->spent += Clock::now() - begun;
    ical().icalerror_clear_errno();
    if (walk.iterator) series.rules.push_back(std::move(walk));
  }
}

std::optional<IcsInstance> nextOccurrence(IcsSeries& series, Instant start, Instant end) {
  while (auto instance = nextInstance(series)) {
    if (instance->start >= end) break;
    if (instance->end > start || instance->start >= start) return instance;
  }
  series.finished = true;
  return std::nullopt;
}
