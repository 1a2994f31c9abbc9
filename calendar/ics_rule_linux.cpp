#include "ics_rule_linux.h"

#include <strings.h>

#include <algorithm>
#include <chrono>

namespace {

using std::chrono::sys_days;

// Periods looked at per call of nextRecurrence before the caller may check its budget.
constexpr int periodsPerCall = 64;
constexpr int lastYear = 9999;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

int floorMod(std::int64_t a, int b) {
  return static_cast<int>(a - floorDiv(a, b) * b);
}

struct Civil {
  int year, month, day;
};

Civil civilOf(std::int64_t dayNumber) {
  std::chrono::year_month_day date{sys_days(std::chrono::days(dayNumber))};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day()))};
}

std::int64_t dayNumber(int year, int month, int day) {
  return sys_days(std::chrono::year(year) / month / day).time_since_epoch().count();
}

// Months since the year 0, so that months can be stepped like numbers.
std::int64_t monthIndex(const Civil& date) {
  return std::int64_t{date.year} * 12 + date.month - 1;
}

int weekdayOf(std::int64_t dayNumber) {
  return floorMod(dayNumber + 3, 7);  // 1970-01-01 was a Thursday
}

int monthLength(int year, int month) {
  return static_cast<int>(dayNumber(month == 12 ? year + 1 : year, month % 12 + 1, 1) -
                          dayNumber(year, month, 1));
}

int yearLength(int year) {
  return static_cast<int>(dayNumber(year + 1, 1, 1) - dayNumber(year, 1, 1));
}

std::int64_t weekStartOf(std::int64_t dayNumber, int weekStart) {
  return dayNumber - floorMod(weekdayOf(dayNumber) - weekStart, 7);
}

// Week 1 of a year is the first week (begun on the rule's week start) with at least four of its
// days in that year.
std::int64_t weekOneStart(int year, int weekStart) {
  std::int64_t first = dayNumber(year, 1, 1);
  std::int64_t begun = weekStartOf(first, weekStart);
  return first - begun <= 3 ? begun : begun + 7;
}

bool listed(const std::vector<int>& values, int value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Whether the week holding `day` has a listed number (from the end when negative) in the year
// of weeks it belongs to: the last days of December may be in week 1 of the next year.
bool inListedWeek(const RecurRule& rule, std::int64_t day, int year) {
  int weekYear = day < weekOneStart(year, rule.weekStart)        ? year - 1
                 : day >= weekOneStart(year + 1, rule.weekStart) ? year + 1
                                                                 : year;
  std::int64_t first = weekOneStart(weekYear, rule.weekStart);
  int number = static_cast<int>((day - first) / 7 + 1);
  int weeks = static_cast<int>((weekOneStart(weekYear + 1, rule.weekStart) - first) / 7);
  return listed(rule.weekNumbers, number) || listed(rule.weekNumbers, number - weeks - 1);
}

bool onListedWeekday(const RecurRule& rule, std::int64_t day, const Civil& date) {
  int weekday = weekdayOf(day);
  if (listed(rule.weekdays, weekday)) return true;
  int place = date.day, length = monthLength(date.year, date.month);
  if (!rule.nthInMonth) {
    place = static_cast<int>(day - dayNumber(date.year, 1, 1) + 1);
    length = yearLength(date.year);
  }
  int fromStart = (place - 1) / 7 + 1, fromEnd = -((length - place) / 7 + 1);
  return std::any_of(rule.nthWeekdays.begin(), rule.nthWeekdays.end(), [&](const auto& n) {
    return n.weekday == weekday && (n.nth == fromStart || n.nth == fromEnd);
  });
}

// Every BY limit on days at once: a day of the period is an instance's day when it passes all.
bool dayPasses(const RecurRule& rule, std::int64_t day) {
  Civil date = civilOf(day);
  if (!rule.months.empty() && !listed(rule.months, date.month)) return false;
  if (!rule.weekNumbers.empty() && !inListedWeek(rule, day, date.year)) return false;
  if (!rule.yearDays.empty()) {
    int place = static_cast<int>(day - dayNumber(date.year, 1, 1) + 1);
    if (!listed(rule.yearDays, place) && !listed(rule.yearDays, place - yearLength(date.year) - 1))
      return false;
  }
  if (!rule.monthDays.empty() && !listed(rule.monthDays, date.day) &&
      !listed(rule.monthDays, date.day - monthLength(date.year, date.month) - 1))
    return false;
  if (rule.weekdays.empty() && rule.nthWeekdays.empty()) return true;
  return onListedWeekday(rule, day, date);
}

template <size_t size>
std::vector<int> valuesOf(const short (&values)[size]) {
  std::vector<int> read;
  for (size_t i = 0; i < size && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
    read.push_back(values[i]);
  return read;
}

// Keeps the values in [low, high]; false when a given list keeps none.
bool keepRange(std::vector<int>& values, int low, int high) {
  bool given = !values.empty();
  values.erase(
      std::remove_if(values.begin(), values.end(), [&](int v) { return v < low || v > high; }),
      values.end());
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return !given || !values.empty();
}

std::optional<RuleFrequency> frequencyOf(icalrecurrencetype_frequency frequency) {
  switch (frequency) {
    case ICAL_SECONDLY_RECURRENCE:
      return RuleFrequency::secondly;
    case ICAL_MINUTELY_RECURRENCE:
      return RuleFrequency::minutely;
    case ICAL_HOURLY_RECURRENCE:
      return RuleFrequency::hourly;
    case ICAL_DAILY_RECURRENCE:
      return RuleFrequency::daily;
    case ICAL_WEEKLY_RECURRENCE:
      return RuleFrequency::weekly;
    case ICAL_MONTHLY_RECURRENCE:
      return RuleFrequency::monthly;
    case ICAL_YEARLY_RECURRENCE:
      return RuleFrequency::yearly;
    default:
      return std::nullopt;
  }
}

// libical's weekdays run from 1 (Sunday) to 7 (Saturday); ours from 0 (Monday).
int weekdayFromIcal(int weekday) {
  return (weekday + 5) % 7;
}

void readWeekdays(RecurRule& rule, const icalrecurrencetype& from) {
  // A position counts in monthly and yearly rules only, and not with week numbers.
  bool positions = rule.frequency == RuleFrequency::monthly ||
                   (rule.frequency == RuleFrequency::yearly && rule.weekNumbers.empty());
  for (int value : valuesOf(from.by_day)) {
    int magnitude = value < 0 ? -value : value;
    int weekday = magnitude % 8, nth = (value < 0 ? -1 : 1) * (magnitude / 8);
    if (weekday < 1 || weekday > 7) continue;
    if (nth != 0 && positions) {
      rule.nthWeekdays.push_back({nth, weekdayFromIcal(weekday)});
    } else {
      rule.weekdays.push_back(weekdayFromIcal(weekday));
    }
  }
}

// What a rule without day limits repeats: DTSTART's day of the year, of the month, of the week.
void addDefaultDays(RecurRule& rule, std::int64_t startDay) {
  if (!rule.weekNumbers.empty() || !rule.yearDays.empty() || !rule.monthDays.empty() ||
      !rule.weekdays.empty() || !rule.nthWeekdays.empty())
    return;
  Civil date = civilOf(startDay);
  if (rule.frequency == RuleFrequency::yearly && rule.months.empty())
    rule.months.push_back(date.month);
  if (rule.frequency == RuleFrequency::yearly || rule.frequency == RuleFrequency::monthly)
    rule.monthDays.push_back(date.day);
  if (rule.frequency == RuleFrequency::weekly) rule.weekdays.push_back(weekdayOf(startDay));
}

// Times of day that the rule repeats from DTSTART: the units coarser than its frequency.
void addDefaultTimes(RecurRule& rule, WallSeconds start, bool date) {
  WallSeconds clock = start - std::int64_t{wallDayOf(start)} * wallDaySeconds;
  if (date) {
    rule.hours = {0};
    rule.minutes = {0};
    rule.seconds = {0};
    return;
  }
  if (rule.frequency >= RuleFrequency::daily && rule.hours.empty())
    rule.hours.push_back(static_cast<int>(clock / 3600));
  if (rule.frequency >= RuleFrequency::hourly && rule.minutes.empty())
    rule.minutes.push_back(static_cast<int>(clock / 60 % 60));
  if (rule.frequency >= RuleFrequency::minutely && rule.seconds.empty())
    rule.seconds.push_back(static_cast<int>(clock % 60));
}

bool subDaily(const RecurRule& rule) {
  return rule.frequency < RuleFrequency::daily;
}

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
  for (std::int64_t day = first; day < end; ++day) {
    if (dayPasses(walk.rule, day)) walk.days.push_back(static_cast<int>(day));
  }
}

// The days of a period of a day or longer that pass the limits; false for a period that begins
// after `until` or past the last year.
bool loadDays(RecurWalk& walk) {
  const RecurRule& rule = walk.rule;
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

std::optional<RecurWalk> recurWalkOf(const icalrecurrencetype& rule, WallSeconds start, bool date) {
  auto frequency = frequencyOf(rule.freq);
  if (!frequency || rule.interval < 1) return std::nullopt;
  if (rule.rscale && strcasecmp(rule.rscale, "GREGORIAN") != 0) return std::nullopt;
  RecurWalk walk;
  RecurRule& r = walk.rule;
  r.frequency = *frequency;
  if (date && subDaily(r)) return std::nullopt;
  r.interval = rule.interval;
  r.count = std::max(0, rule.count);
  r.seconds = valuesOf(rule.by_second);
  r.minutes = valuesOf(rule.by_minute);
  r.hours = valuesOf(rule.by_hour);
  r.months = valuesOf(rule.by_month);
  r.weekNumbers = valuesOf(rule.by_week_no);
  r.yearDays = valuesOf(rule.by_year_day);
  r.monthDays = valuesOf(rule.by_month_day);
  r.setPositions = valuesOf(rule.by_set_pos);
  // A listed month past 12 is a leap month of another calendar scale.
  bool otherMonths = std::any_of(r.months.begin(), r.months.end(), [](int m) { return m > 12; });
  if (otherMonths || !keepRange(r.seconds, 0, 59) || !keepRange(r.minutes, 0, 59) ||
      !keepRange(r.hours, 0, 23) || !keepRange(r.months, 1, 12))
    return std::nullopt;
  r.weekStart = rule.week_start >= ICAL_SUNDAY_WEEKDAY && rule.week_start <= ICAL_SATURDAY_WEEKDAY
                    ? weekdayFromIcal(rule.week_start)
                    : 0;
  readWeekdays(r, rule);
  r.nthInMonth = r.frequency == RuleFrequency::monthly || !r.months.empty();
  walk.start = start;
  walk.date = date;
  addDefaultDays(r, wallDayOf(start));
  addDefaultTimes(r, start, date);
  return walk;
}

void skipRecurrence(RecurWalk& walk, WallSeconds to) {
  const RecurRule& rule = walk.rule;
  if (rule.count != 0 || to <= walk.start) return;
  std::int64_t startDay = wallDayOf(walk.start), toDay = wallDayOf(to), units = 0;
  switch (rule.frequency) {
    case RuleFrequency::yearly:
      units = civilOf(toDay).year - civilOf(startDay).year;
      break;
    case RuleFrequency::monthly:
      units = monthIndex(civilOf(toDay)) - monthIndex(civilOf(startDay));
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
      ++work;
      ++looked;
      if (!loadPeriod(walk)) continue;
    }
    std::int64_t size = walk.rule.setPositions.empty()
                            ? periodSize(walk)
                            : static_cast<std::int64_t>(walk.picks.size());
    while (walk.next < size) {
      std::int64_t position =
          walk.rule.setPositions.empty() ? walk.next : walk.picks[static_cast<size_t>(walk.next)];
      ++walk.next;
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
