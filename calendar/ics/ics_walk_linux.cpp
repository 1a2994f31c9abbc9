// Walking a recurrence rule period by period (see ics_rule_linux.h).
#include <algorithm>

#include "ics_days_linux.h"
#include "ics_rule_linux.h"
#include "ics_scale_walk_linux.h"

namespace {

// Periods looked at per call of nextRecurrence before the caller may check its budget.
constexpr int periodsPerCall = 64;
constexpr int lastYear = 9999;

// The unit of a sub-daily rule's frequency, and its step: INTERVAL units.
WallSeconds unitSeconds(const RecurRule& rule) {
  return rule.frequency == RuleFrequency::hourly     ? 3600
         : rule.frequency == RuleFrequency::minutely ? 60
                                                     : 1;
}

WallSeconds stepSeconds(const RecurRule& rule) {
  return unitSeconds(rule) * rule.interval;
}

// DTSTART cut down to the unit of a sub-daily rule: where its first period begins.
WallSeconds firstPeriodStart(const RecurWalk& walk) {
  return walk.start - floorMod(walk.start, static_cast<int>(unitSeconds(walk.rule)));
}

// The first period whose start is at or after wall time `at` (sub-daily rules).
std::int64_t periodFrom(const RecurWalk& walk, WallSeconds at) {
  WallSeconds step = stepSeconds(walk.rule);
  return -floorDiv(firstPeriodStart(walk) - at, step);
}

// Where the next unit (`unit` seconds long) that a limit lists begins: its next listed value in
// the enclosing unit that began at `outerStart`, else the start of the next enclosing unit.
WallSeconds nextListed(const std::vector<int>& limit, int value, WallSeconds outerStart,
                       WallSeconds unit, WallSeconds outer) {
  auto next = std::upper_bound(limit.begin(), limit.end(), value);
  return next == limit.end() ? outerStart + outer : outerStart + *next * unit;
}

bool singleListed(const std::vector<int>& limit, int value, std::vector<int>& out) {
  out.clear();
  if (!limit.empty() && !listed(limit, value)) return false;
  out.push_back(value);
  return true;
}

// A sub-daily period: its one day, hour, minute or second, unless a limit rules it out, in
// which case the walk moves on to the next day, or the next hour, minute or second listed.
bool loadSubDaily(RecurWalk& walk) {
  const RecurRule& rule = walk.rule;
  WallSeconds begin = firstPeriodStart(walk) + walk.period * stepSeconds(rule);
  std::int64_t day = wallDayOf(begin);
  WallSeconds clock = begin - day * wallDaySeconds;
  int hour = static_cast<int>(clock / 3600), minute = static_cast<int>(clock / 60 % 60);
  int second = static_cast<int>(clock % 60);
  std::optional<WallSeconds> skipTo;
  walk.spent += dayTestWork(rule);
  if (!dayPasses(rule, day)) {
    skipTo = (day + 1) * wallDaySeconds;
  } else if (!singleListed(rule.hours, hour, walk.hours)) {
    skipTo = nextListed(rule.hours, hour, day * wallDaySeconds, 3600, wallDaySeconds);
  } else if (rule.frequency == RuleFrequency::hourly) {
    walk.minutes = rule.minutes;
    walk.seconds = rule.seconds;
  } else if (!singleListed(rule.minutes, minute, walk.minutes)) {
    skipTo = nextListed(rule.minutes, minute, begin - clock % 3600, 60, 3600);
  } else if (rule.frequency == RuleFrequency::minutely) {
    walk.seconds = rule.seconds;
  } else if (!singleListed(rule.seconds, second, walk.seconds)) {
    skipTo = nextListed(rule.seconds, second, begin - second, 1, 60);
  }
  if (skipTo) {
    walk.period = std::max(walk.period + 1, periodFrom(walk, *skipTo));
    return false;
  }
  walk.days.assign(1, static_cast<int>(day));
  return true;
}

void addDays(RecurWalk& walk, std::int64_t first, std::int64_t end) {
  walk.days.clear();
  walk.spent += (end - first) * dayTestWork(walk.rule);
  for (std::int64_t day = first; day < end; ++day) {
    if (dayPasses(walk.rule, day)) walk.days.push_back(static_cast<int>(day));
  }
}

// The days of a period of a day or longer that pass the limits; false for a period that begins
// after `until` or past the last year.
bool loadDays(RecurWalk& walk) {
  const RecurRule& rule = walk.rule;
  if (rule.scale && rule.frequency >= RuleFrequency::monthly) return loadScaleDays(walk);
  std::int64_t startDay = wallDayOf(walk.start), step = walk.period * rule.interval;
  Civil start = civilOf(startDay);
  std::int64_t first = 0, end = 0;
  switch (rule.frequency) {
    case RuleFrequency::yearly: {
      if (start.year + step > lastYear) return false;
      int year = static_cast<int>(start.year + step);
      first = dayNumber(year, 1, 1), end = dayNumber(year + 1, 1, 1);
      break;
    }
    case RuleFrequency::monthly: {
      std::int64_t month = monthIndex(start) + step;
      if (month / 12 > lastYear) return false;
      int year = static_cast<int>(month / 12), number = static_cast<int>(month % 12) + 1;
      first = dayNumber(year, number, 1), end = first + monthLength(year, number);
      break;
    }
    case RuleFrequency::weekly:
      first = weekStartOf(startDay, rule.weekStart) + 7 * step, end = first + 7;
      break;
    default:
      first = startDay + step, end = first + 1;
      break;
  }
  if (civilOf(first).year > lastYear || first * wallDaySeconds > walk.until) return false;
  addDays(walk, first, end);
  walk.hours = rule.hours;
  walk.minutes = rule.minutes;
  walk.seconds = rule.seconds;
  return true;
}

std::int64_t periodSize(const RecurWalk& walk) {
  return static_cast<std::int64_t>(walk.days.size() * walk.hours.size() * walk.minutes.size() *
                                   walk.seconds.size());
}

// The instance at `position` of the period: days, then hours, minutes and seconds, in order.
WallSeconds instanceAt(const RecurWalk& walk, std::int64_t position) {
  auto at = static_cast<size_t>(position);
  size_t seconds = walk.seconds.size(), minutes = walk.minutes.size(), hours = walk.hours.size();
  size_t second = at % seconds, minute = at / seconds % minutes;
  size_t hour = at / seconds / minutes % hours, day = at / seconds / minutes / hours;
  return std::int64_t{walk.days[day]} * wallDaySeconds + walk.hours[hour] * 3600 +
         walk.minutes[minute] * 60 + walk.seconds[second];
}

// Reads the current period. False when it holds nothing (the walk has then moved on, or is
// done when the period begins after `until`).
bool loadPeriod(RecurWalk& walk) {
  if (subDaily(walk.rule) &&
      firstPeriodStart(walk) + walk.period * stepSeconds(walk.rule) > walk.until) {
    walk.done = true;
    return false;
  }
  bool loaded = subDaily(walk.rule) ? loadSubDaily(walk) : loadDays(walk);
  if (!subDaily(walk.rule) && !loaded) walk.done = true;
  if (!loaded) return false;
  std::int64_t size = periodSize(walk);
  walk.picks.clear();
  for (int position : walk.rule.setPositions) {
    std::int64_t index = position > 0 ? position - 1 : size + position;
    if (index >= 0 && index < size) walk.picks.push_back(index);
  }
  std::sort(walk.picks.begin(), walk.picks.end());
  walk.picks.erase(std::unique(walk.picks.begin(), walk.picks.end()), walk.picks.end());
  walk.next = 0;
  if (walk.rule.setPositions.empty()) {
    // Instances before DTSTART are passed over at once: the first period may hold many.
    std::int64_t low = 0, high = size;
    while (low < high) {
      std::int64_t middle = low + (high - low) / 2;
      if (instanceAt(walk, middle) < walk.start)
        low = middle + 1;
      else
        high = middle;
    }
    walk.next = low;
  }
  walk.loaded = true;
  return true;
}

void nextPeriod(RecurWalk& walk) {
  ++walk.period;
  walk.loaded = false;
}

}  // namespace

void skipRecurrence(RecurWalk& walk, WallSeconds to) {
  const RecurRule& rule = walk.rule;
  if (rule.count != 0 || to <= walk.start) return;
  std::int64_t startDay = wallDayOf(walk.start), toDay = wallDayOf(to), units = 0;
  switch (rule.frequency) {
    case RuleFrequency::yearly:
      units = rule.scale ? scaleUnitsBetween(rule, startDay, toDay)
                         : civilOf(toDay).year - civilOf(startDay).year;
      break;
    case RuleFrequency::monthly:
      units = rule.scale ? scaleUnitsBetween(rule, startDay, toDay)
                         : monthIndex(civilOf(toDay)) - monthIndex(civilOf(startDay));
      break;
    case RuleFrequency::weekly:
      units = (weekStartOf(toDay, rule.weekStart) - weekStartOf(startDay, rule.weekStart)) / 7;
      break;
    case RuleFrequency::daily:
      units = toDay - startDay;
      break;
    default:
      units = (to - firstPeriodStart(walk)) / unitSeconds(rule);
      break;
  }
  std::int64_t period = floorDiv(units, rule.interval);
  if (period <= walk.period) return;
  walk.period = period;
  walk.loaded = false;
}

std::optional<WallSeconds> nextRecurrence(RecurWalk& walk, std::int64_t& work) {
  for (int looked = 0; !walk.done && looked < periodsPerCall;) {
    if (!walk.loaded) {
      std::int64_t scaled = scaleWork(walk.rule);
      walk.spent += periodWork;
      bool loaded = loadPeriod(walk);
      // Lookups in another calendar scale count as periods of their own.
      scaled = scaleWork(walk.rule) - scaled;
      work += 1 + scaled;
      looked += 1 + static_cast<int>(std::min<std::int64_t>(scaled, periodsPerCall));
      if (!loaded) continue;
    }
    std::int64_t size = walk.rule.setPositions.empty()
                            ? periodSize(walk)
                            : static_cast<std::int64_t>(walk.picks.size());
    while (walk.next < size) {
      std::int64_t position =
          walk.rule.setPositions.empty() ? walk.next : walk.picks[static_cast<size_t>(walk.next)];
      ++walk.next;
      ++walk.spent;
      WallSeconds wall = instanceAt(walk, position);
      if (wall < walk.start) continue;
      if (wall > walk.until || (walk.rule.count != 0 && walk.given >= walk.rule.count)) {
        walk.done = true;
        return std::nullopt;
      }
      ++walk.given;
      return wall;
    }
    nextPeriod(walk);
  }
  return std::nullopt;
}

std::int64_t walkWork(const RecurWalk& walk) {
  return walk.spent + scaleCost(walk.rule);
}
