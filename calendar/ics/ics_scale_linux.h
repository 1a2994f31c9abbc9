// Calendar scales for recurrence rules (RSCALE): the Gregorian calendar, and the calendars of
// ICU (Chinese, Hebrew, Islamic, Ethiopic, ...), seen as years and months of days. Days are day
// numbers, days since 1970-01-01 in the proleptic Gregorian calendar, as everywhere in the walk.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

struct CalendarScale;

// A month of a calendar scale.
struct ScaleMonth {
  std::int64_t first = 0;      // its first day
  int length = 0;              // its days
  int number = 0;              // as BYMONTH names it: 1 to 12 (13 in Coptic and Ethiopic years)
  bool leap = false;           // a leap month, which BYMONTH names with an L after `number`
  std::int64_t year = 0;       // the scale's year, counted on across eras
  std::int64_t yearFirst = 0;  // the first day of that year
  std::int64_t index = 0;      // months since a fixed month of the scale, for steps by months
};

// The months of a scale that one walk has looked up. Each walk keeps its own record, so that
// what its lookups cost depends on the walk alone, not on what else the process has read.
struct ScaleMonths {
  CalendarScale* scale = nullptr;            // lives as long as the process
  std::map<std::int64_t, ScaleMonth> known;  // by first day
  // The months looked up so far, in periods of the walk: a month costs about as much as a
  // period, in the Chinese calendar as much as 16. The walk counts it with its periods.
  std::int64_t work = 0;
  // The same in work units (ics_rule_linux.h), which the file's budget is charged: what a
  // lookup costs when ICU is asked, whether or not the process knew the month already.
  std::int64_t cost = 0;
};

// The scale that an RSCALE value names, case ignored: GREGORIAN, or a calendar that ICU knows
// by that name, with no months looked up yet. Null for any other name, or when ICU's calendars
// cannot be loaded (call after loadIcal).
std::shared_ptr<ScaleMonths> scaleMonths(const char* name);

// Whether the scale is the Gregorian calendar, in which plain rules are walked.
bool isGregorian(const ScaleMonths& months);

// The month that holds `day`; none for a day outside the years 1 to 9999 (with some months of
// slack) or that the scale cannot place.
std::optional<ScaleMonth> scaleMonthOf(ScaleMonths& months, std::int64_t day);

// The month `count` months after `month` (before it, for a negative count); none when that
// leaves the range of scaleMonthOf.
std::optional<ScaleMonth> scaleMonthAfter(ScaleMonths& months, const ScaleMonth& month,
                                          std::int64_t count);

// The first month of the scale's year `year`; none outside the range of scaleMonthOf.
std::optional<ScaleMonth> scaleYearStart(ScaleMonths& months, std::int64_t year);

// How many days the year that begins on `yearFirst` has; 0 when it cannot be told.
int scaleYearLength(ScaleMonths& months, std::int64_t yearFirst);
