/*
 * Decides whether a day satisfies a recurrence rule, using days counted from 1970-01-01 as plain
 * integers. dayPasses converts the number to a civil date and checks the rule's lists in turn; the
 * helpers supply week, month and year positions. Negative list values count from the end, so most
 * tests look up a position in both directions.
 */
#include "ics_days_linux.h"

#include <algorithm>
#include <chrono>

#include "ics_scale_walk_linux.h"

using std::chrono::sys_days;

// Division in C++ truncates toward zero, so one is taken off when there is a remainder and the
// signs differ: -1 / 7 gives -1 here, and floorMod(-1, 7) gives 6. Days before 1970 depend on
// this.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

int floorMod(std::int64_t a, int b) {
  return static_cast<int>(a - floorDiv(a, b) * b);
}

Civil civilOf(std::int64_t dayNumber) {
  std::chrono::year_month_day date{sys_days(std::chrono::days(dayNumber))};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day()))};
}

std::int64_t dayNumber(int year, int month, int day) {
  return sys_days(std::chrono::year(year) / month / day).time_since_epoch().count();
}

// Consecutive months differ by one across a year's end: December 2023 is 24287 and January 2024 is
// 24288.
std::int64_t monthIndex(const Civil& date) {
  return std::int64_t{date.year} * 12 + date.month - 1;
}

int weekdayOf(std::int64_t dayNumber) {
  // Adding 3 makes Monday 0 and Sunday 6.
  return floorMod(dayNumber + 3, 7);  // 1970-01-01 was a Thursday
}

int monthLength(int year, int month) {
  return static_cast<int>(dayNumber(month == 12 ? year + 1 : year, month % 12 + 1, 1) -
                          dayNumber(year, month, 1));
}

int yearLength(int year) {
  return static_cast<int>(dayNumber(year + 1, 1, 1) - dayNumber(year, 1, 1));
}

// For day 0, a Thursday (3), and a week starting on Sunday (6), floorMod(-3, 7) is 4, so the week
// began on day -4, 1969-12-28.
std::int64_t weekStartOf(std::int64_t dayNumber, int weekStart) {
  return dayNumber - floorMod(weekdayOf(dayNumber) - weekStart, 7);
}

bool listed(const std::vector<int>& values, int value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

namespace {

// Week 1 of a year is the first week (begun on the rule's week start) with at least four of its
// days in that year.
std::int64_t weekOneStart(int year, int weekStart) {
  std::int64_t first = dayNumber(year, 1, 1);
  std::int64_t begun = weekStartOf(first, weekStart);
  // The difference is how many days of that week fall in the old year; up to 3 leaves at least
  // four in the new one. With Monday weeks, 1970 starts its week 1 on 29 December 1969, but 2021,
  // whose 1 January is a Friday, starts on 4 January.
  return first - begun <= 3 ? begun : begun + 7;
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
  // In a year of 52 weeks, week 52 also matches -1 and week 1 matches -52.
  return listed(rule.weekNumbers, number) || listed(rule.weekNumbers, number - weeks - 1);
}

bool onListedWeekday(const RecurRule& rule, std::int64_t day, const Civil& date) {
  int weekday = weekdayOf(day);
  if (listed(rule.weekdays, weekday)) return true;
  int place = date.day, length = monthLength(date.year, date.month);
  // Without nthInMonth the ordinals count weekdays within the whole year, so both place and length
  // switch to the year.
  if (!rule.nthInMonth) {
    place = static_cast<int>(day - dayNumber(date.year, 1, 1) + 1);
    length = yearLength(date.year);
  }
  // On the 24th of a 31-day month these are 4 and -2: the fourth such weekday, and the last but
  // one.
  int fromStart = (place - 1) / 7 + 1, fromEnd = -((length - place) / 7 + 1);
  return std::any_of(rule.nthWeekdays.begin(), rule.nthWeekdays.end(), [&](const auto& n) {
    return n.weekday == weekday && (n.nth == fromStart || n.nth == fromEnd);
  });
}

}  // namespace

bool dayPasses(const RecurRule& rule, std::int64_t day) {
  if (rule.scale) return scaleDayPasses(rule, day);
  Civil date = civilOf(day);
  // Each list that is not empty must accept the day, while an empty one sets no limit.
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
  // Plain and numbered weekdays are alternatives: matching either kind is enough.
  if (rule.weekdays.empty() && rule.nthWeekdays.empty()) return true;
  return onListedWeekday(rule, day, date);
}

// Estimates the cost of testing one day, by which lists are present and not by their length:
// months and week numbers together add 4 to dayWork.
std::int64_t dayTestWork(const RecurRule& rule) {
  auto limit = [](const auto& values, std::int64_t work) { return values.empty() ? 0 : work; };
  return dayWork + limit(rule.months, 1) + limit(rule.leapMonths, 1) + limit(rule.weekNumbers, 3) +
         limit(rule.yearDays, 1) + limit(rule.monthDays, 1) + limit(rule.weekdays, 1) +
         limit(rule.nthWeekdays, 2);
}
