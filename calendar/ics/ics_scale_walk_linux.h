// Rules in another calendar scale (RFC 7529), walked as all rules are (ics_rule_linux.h): a
// yearly or monthly rule's periods are the years and months of its scale; BYMONTH, BYMONTHDAY,
// BYYEARDAY, BYWEEKNO and the positions of BYDAY count in them. Where a yearly rule's months or
// a monthly or yearly rule's days name a leap month that the year lacks, or a day past the end
// of a month, SKIP decides: the day is left out (OMIT), or it is the last day of the month (the
// month before a missing leap month) for BACKWARD, or the first day of the next month (the month
// after) for FORWARD. In daily, weekly and shorter rules these parts only limit, and nothing is
// moved. A day moved past its period still belongs to it, so the periods stay independent.
#pragma once

#include <cstdint>

#include "ics_rule_linux.h"

// Adds what a rule of a scale without day limits repeats from DTSTART (day `startDay`): its
// month of the scale (yearly), its day of the month (yearly and monthly), its weekday (weekly).
// False when the scale cannot place DTSTART.
bool addScaleDefaultDays(RecurRule& rule, std::int64_t startDay);

// Whether `day` passes every day limit of a rule of a scale, as dayPasses does for Gregorian
// rules: the limits of daily, weekly and shorter rules.
bool scaleDayPasses(const RecurRule& rule, std::int64_t day);

// Reads the days of the walk's current period of a yearly or monthly rule of a scale, with the
// days that SKIP moves, and its times of day. False for a period that begins after `until` or
// past the year 9999, or that the scale cannot place.
bool loadScaleDays(RecurWalk& walk);

// The years or months of the rule's scale from the one that holds `fromDay` to the one that
// holds `toDay`, for a yearly or monthly rule; 0 when the scale cannot place them.
std::int64_t scaleUnitsBetween(const RecurRule& rule, std::int64_t fromDay, std::int64_t toDay);

// The work of the lookups of the rule's scale so far (see ScaleMonths); 0 for Gregorian rules.
std::int64_t scaleWork(const RecurRule& rule);

// The same in work units (see ScaleMonths); 0 for Gregorian rules.
std::int64_t scaleCost(const RecurRule& rule);
