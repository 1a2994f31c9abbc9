// Calendar days for the rule walk: proleptic Gregorian dates as day numbers (days since
// 1970-01-01), and the BY limits that a rule puts on days.
#pragma once

#include <cstdint>
#include <vector>

#include "ics_rule_linux.h"

std::int64_t floorDiv(std::int64_t a, std::int64_t b);
int floorMod(std::int64_t a, int b);

struct Civil {
  int year, month, day;
};

Civil civilOf(std::int64_t dayNumber);
std::int64_t dayNumber(int year, int month, int day);

// Months since the year 0, so that months can be stepped like numbers.
std::int64_t monthIndex(const Civil& date);

int weekdayOf(std::int64_t dayNumber);  // 0 Monday ... 6 Sunday
int monthLength(int year, int month);
int yearLength(int year);

// The first day of the week (begun on `weekStart`) that holds `dayNumber`.
std::int64_t weekStartOf(std::int64_t dayNumber, int weekStart);

bool listed(const std::vector<int>& values, int value);

// Every BY limit on days at once: a day of the period is an instance's day when it passes all.
bool dayPasses(const RecurRule& rule, std::int64_t day);

// The work units of one dayPasses of the rule, at most: dayWork and each limit it tests (week
// numbers count three), besides what its lookups in another calendar scale cost.
std::int64_t dayTestWork(const RecurRule& rule);
