// The days of rules in another calendar scale (see ics_scale_walk_linux.h).
#include "ics_scale_walk_linux.h"

#include <algorithm>

#include "ics_days_linux.h"
#include "ics_scale_linux.h"

namespace {

constexpr int lastYear = 9999;

bool monthLimited(const RecurRule& rule) {
  return !rule.months.empty() || !rule.leapMonths.empty();
}

bool monthListed(const RecurRule& rule, const ScaleMonth& month) {
  return listed(month.leap ? rule.leapMonths : rule.months, month.number);
}

// Whether a yearly rule takes the days of `month`: it is listed, or it stands in for a listed
// leap month that its year lacks: with BACKWARD the month that the leap month would follow, with
// FORWARD the one that it would precede.
bool monthTaken(const RecurRule& rule, const ScaleMonth& month) {
  if (!monthLimited(rule) || monthListed(rule, month)) return true;
  if (rule.skip == RuleSkip::omit || month.leap) return false;
  bool backward = rule.skip == RuleSkip::backward;
  int leapOf = backward ? month.number : month.number - 1;
  if (!listed(rule.leapMonths, leapOf)) return false;
  // Where the year has that leap month, it is this month's neighbour.
  auto neighbour = backward ? scaleMonthOf(*rule.scale, month.first + month.length)
                            : scaleMonthOf(*rule.scale, month.first - 1);
  return neighbour && !(neighbour->leap && neighbour->number == leapOf);
}

// The first day of week 1 of the year that begins on `yearFirst`: the first week begun on the
// rule's week start with at least four of its days in that year.
std::int64_t weekOneStart(const RecurRule& rule, std::int64_t yearFirst) {
  std::int64_t begun = weekStartOf(yearFirst, rule.weekStart);
  return yearFirst - begun <= 3 ? begun : begun + 7;
}

// Whether the week that holds `day` has a listed number (from the end when negative) in the
// scale's year of weeks that it belongs to.
bool inListedWeek(const RecurRule& rule, std::int64_t day, const ScaleMonth& month) {
  ScaleMonths& scale = *rule.scale;
  int length = scaleYearLength(scale, month.yearFirst);
  if (length == 0) return false;
  std::int64_t first = weekOneStart(rule, month.yearFirst);
  std::int64_t next = weekOneStart(rule, month.yearFirst + length);
  if (day < first) {
    auto before = scaleMonthOf(scale, month.yearFirst - 1);
    if (!before) return false;
    next = first;
    first = weekOneStart(rule, before->yearFirst);
  } else if (day >= next) {
    int nextLength = scaleYearLength(scale, month.yearFirst + length);
    if (nextLength == 0) return false;
    first = next;
    next = weekOneStart(rule, month.yearFirst + length + nextLength);
  }
  int number = static_cast<int>((day - first) / 7 + 1),
      weeks = static_cast<int>((next - first) / 7);
  return listed(rule.weekNumbers, number) || listed(rule.weekNumbers, number - weeks - 1);
}

bool onListedYearDay(const RecurRule& rule, std::int64_t day, const ScaleMonth& month) {
  int length = scaleYearLength(*rule.scale, month.yearFirst);
  int place = static_cast<int>(day - month.yearFirst + 1);
  return length != 0 && (listed(rule.yearDays, place) || listed(rule.yearDays, place - length - 1));
}

bool onListedWeekday(const RecurRule& rule, std::int64_t day, const ScaleMonth& month) {
  int weekday = weekdayOf(day);
  if (listed(rule.weekdays, weekday)) return true;
  if (rule.nthWeekdays.empty()) return false;
  int place = static_cast<int>(day - month.first + 1), length = month.length;
  if (!rule.nthInMonth) {
    place = static_cast<int>(day - month.yearFirst + 1);
    length = scaleYearLength(*rule.scale, month.yearFirst);
    if (length == 0) return false;
  }
  int fromStart = (place - 1) / 7 + 1, fromEnd = -((length - place) / 7 + 1);
  return std::any_of(rule.nthWeekdays.begin(), rule.nthWeekdays.end(), [&](const auto& n) {
    return n.weekday == weekday && (n.nth == fromStart || n.nth == fromEnd);
  });
}

// The limits that are never moved by SKIP: BYWEEKNO, BYYEARDAY and BYDAY, on `day` itself.
bool laterLimitsPass(const RecurRule& rule, std::int64_t day, const ScaleMonth& month) {
  if (!rule.weekNumbers.empty() && !inListedWeek(rule, day, month)) return false;
  if (!rule.yearDays.empty() && !onListedYearDay(rule, day, month)) return false;
  if (rule.weekdays.empty() && rule.nthWeekdays.empty()) return true;
  return onListedWeekday(rule, day, month);
}

// The days of `month` that BYMONTHDAY names (all of them without it), with the days that SKIP
// moves: past the month's end, or before its start for a day counted from the end.
void addMonthDays(const RecurRule& rule, const ScaleMonth& month, std::vector<std::int64_t>& days) {
  std::int64_t end = month.first + month.length;
  if (rule.monthDays.empty()) {
    for (std::int64_t day = month.first; day < end; ++day) days.push_back(day);
    return;
  }
  for (int value : rule.monthDays) {
    std::int64_t day = value > 0 ? month.first + value - 1 : end + value;
    bool early = day < month.first;
    if (!early && day < end) {
      days.push_back(day);
    } else if (rule.skip == RuleSkip::backward) {
      days.push_back(early ? month.first - 1 : end - 1);
    } else if (rule.skip == RuleSkip::forward) {
      days.push_back(early ? month.first : end);
    }
  }
}

}  // namespace

bool addScaleDefaultDays(RecurRule& rule, std::int64_t startDay) {
  if (!rule.weekNumbers.empty() || !rule.yearDays.empty() || !rule.monthDays.empty() ||
      !rule.weekdays.empty() || !rule.nthWeekdays.empty())
    return true;
  auto month = scaleMonthOf(*rule.scale, startDay);
  if (!month) return false;
  bool yearly = rule.frequency == RuleFrequency::yearly;
  if (yearly && !monthLimited(rule))
    (month->leap ? rule.leapMonths : rule.months).push_back(month->number);
  if (yearly || rule.frequency == RuleFrequency::monthly)
    rule.monthDays.push_back(static_cast<int>(startDay - month->first + 1));
  if (rule.frequency == RuleFrequency::weekly) rule.weekdays.push_back(weekdayOf(startDay));
  return true;
}

bool scaleDayPasses(const RecurRule& rule, std::int64_t day) {
  auto month = scaleMonthOf(*rule.scale, day);
  if (!month || (monthLimited(rule) && !monthListed(rule, *month))) return false;
  int place = static_cast<int>(day - month->first + 1);
  if (!rule.monthDays.empty() && !listed(rule.monthDays, place) &&
      !listed(rule.monthDays, place - month->length - 1))
    return false;
  return laterLimitsPass(rule, day, *month);
}

bool loadScaleDays(RecurWalk& walk) {
  const RecurRule& rule = walk.rule;
  ScaleMonths& scale = *rule.scale;
  bool yearly = rule.frequency == RuleFrequency::yearly;
  std::int64_t step = walk.period * rule.interval;
  auto start = scaleMonthOf(scale, wallDayOf(walk.start));
  if (!start) return false;
  auto month =
      yearly ? scaleYearStart(scale, start->year + step) : scaleMonthAfter(scale, *start, step);
  if (!month || civilOf(month->first).year > lastYear || month->first * wallDaySeconds > walk.until)
    return false;
  std::vector<std::int64_t> days;
  for (std::int64_t year = month->year; month && month->year == year;) {
    bool taken =
        yearly ? monthTaken(rule, *month) : !monthLimited(rule) || monthListed(rule, *month);
    if (taken) addMonthDays(rule, *month, days);
    if (!yearly) break;
    month = scaleMonthOf(scale, month->first + month->length);
  }
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  bool limited = !rule.weekNumbers.empty() || !rule.yearDays.empty() || !rule.weekdays.empty() ||
                 !rule.nthWeekdays.empty();
  walk.days.clear();
  walk.spent += static_cast<std::int64_t>(days.size()) * dayTestWork(rule);
  for (std::int64_t day : days) {
    auto own = limited ? scaleMonthOf(scale, day) : std::nullopt;
    if (!limited || (own && laterLimitsPass(rule, day, *own)))
      walk.days.push_back(static_cast<int>(day));
  }
  walk.hours = rule.hours;
  walk.minutes = rule.minutes;
  walk.seconds = rule.seconds;
  return true;
}

std::int64_t scaleWork(const RecurRule& rule) {
  return rule.scale ? rule.scale->work : 0;
}

std::int64_t scaleCost(const RecurRule& rule) {
  return rule.scale ? rule.scale->cost : 0;
}

std::int64_t scaleUnitsBetween(const RecurRule& rule, std::int64_t fromDay, std::int64_t toDay) {
  auto from = scaleMonthOf(*rule.scale, fromDay), to = scaleMonthOf(*rule.scale, toDay);
  if (!from || !to) return 0;
  return rule.frequency == RuleFrequency::yearly ? to->year - from->year : to->index - from->index;
}
