// Reading a recurrence rule as libical parsed it into the rule that the walk follows.
#include "ics_rule_linux.h"

#include <algorithm>

#include "ical_linux.h"
#include "ics_days_linux.h"
#include "ics_scale_linux.h"
#include "ics_scale_walk_linux.h"

namespace {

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

// BYMONTH as libical keeps it, a leap month ("5L") flagged: plain months and leap months.
void readMonths(RecurRule& rule, const icalrecurrencetype& from) {
  for (int value : valuesOf(from.by_month)) {
    int month = ical().icalrecurrencetype_month_month(static_cast<short>(value));
    bool leap = ical().icalrecurrencetype_month_is_leap(static_cast<short>(value)) != 0;
    (leap ? rule.leapMonths : rule.months).push_back(month);
  }
}

// RSCALE and SKIP (RFC 7529; SKIP counts only with RSCALE). A rule of the Gregorian calendar
// without SKIP and leap months is walked as a plain one. False for a scale that is not known.
bool readScale(RecurRule& rule, const icalrecurrencetype& from) {
  if (!from.rscale) return true;
  rule.scale = scaleMonths(from.rscale);
  if (!rule.scale) return false;
  rule.skip = from.skip == ICAL_SKIP_BACKWARD  ? RuleSkip::backward
              : from.skip == ICAL_SKIP_FORWARD ? RuleSkip::forward
                                               : RuleSkip::omit;
  if (isGregorian(*rule.scale) && rule.skip == RuleSkip::omit && rule.leapMonths.empty())
    rule.scale = nullptr;
  return true;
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

}  // namespace

std::optional<RecurWalk> recurWalkOf(const icalrecurrencetype& rule, WallSeconds start, bool date) {
  auto frequency = frequencyOf(rule.freq);
  if (!frequency || rule.interval < 1) return std::nullopt;
  RecurWalk walk;
  RecurRule& r = walk.rule;
  r.frequency = *frequency;
  if (date && subDaily(r)) return std::nullopt;
  r.interval = rule.interval;
  r.count = std::max(0, rule.count);
  r.seconds = valuesOf(rule.by_second);
  r.minutes = valuesOf(rule.by_minute);
  r.hours = valuesOf(rule.by_hour);
  readMonths(r, rule);
  if (!readScale(r, rule)) return std::nullopt;
  r.weekNumbers = valuesOf(rule.by_week_no);
  r.yearDays = valuesOf(rule.by_year_day);
  r.monthDays = valuesOf(rule.by_month_day);
  r.setPositions = valuesOf(rule.by_set_pos);
  // Leap months and a 13th month belong to other calendar scales.
  bool otherMonths = std::any_of(r.months.begin(), r.months.end(), [](int m) { return m > 12; });
  if ((!r.scale && (otherMonths || !r.leapMonths.empty())) || !keepRange(r.seconds, 0, 59) ||
      !keepRange(r.minutes, 0, 59) || !keepRange(r.hours, 0, 23) || !keepRange(r.months, 1, 13) ||
      !keepRange(r.leapMonths, 1, 13))
    return std::nullopt;
  r.weekStart = rule.week_start >= ICAL_SUNDAY_WEEKDAY && rule.week_start <= ICAL_SATURDAY_WEEKDAY
                    ? weekdayFromIcal(rule.week_start)
                    : 0;
  readWeekdays(r, rule);
  r.nthInMonth =
      r.frequency == RuleFrequency::monthly || !r.months.empty() || !r.leapMonths.empty();
  walk.start = start;
  walk.date = date;
  if (!r.scale) {
    addDefaultDays(r, wallDayOf(start));
  } else if (!addScaleDefaultDays(r, wallDayOf(start))) {
    return std::nullopt;
  }
  addDefaultTimes(r, start, date);
  return walk;
}
