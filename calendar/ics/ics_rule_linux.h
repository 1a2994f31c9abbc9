// Expanding one recurrence rule into the wall-clock times of its instances.
//
// The rule is walked period by period (a year, a month, a week, a day, or INTERVAL hours,
// minutes or seconds), each period counted from DTSTART's own. A period's instances are its
// days that pass every BY limit, times its times of day, picked by BYSETPOS; they depend on
// nothing but the period, so a walk that starts at a later period gives exactly the instances
// that a walk from DTSTART gives there. Times are wall-clock times of the series' zone; the
// caller turns them into instants, so a rule keeps its local time and its phase across changes
// of summer time.
#pragma once

#include <libical/ical.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Seconds since 1970-01-01 00:00 of a wall clock, without zone.
using WallSeconds = std::int64_t;

inline constexpr WallSeconds wallDaySeconds = 86400;

// Work units, in which the expansion of rules is counted: one is about what testing a day
// against one limit of a rule costs, a few nanoseconds here. A lookup of a month in another
// calendar scale costs its own (ics_scale_linux.h), as does a conversion between a wall time
// and an instant (ics_recur_linux.cpp).
inline constexpr std::int64_t periodWork = 14;  // a rule period looked at, besides its days
inline constexpr std::int64_t dayWork = 2;      // a day tested, besides its limits (dayTestWork)

enum class RuleFrequency { secondly, minutely, hourly, daily, weekly, monthly, yearly };

// What becomes of a day that a month lacks (the 30th of a month of 29 days), or of a leap month
// that a year lacks, in a rule of another calendar scale (RFC 7529's SKIP): left out, the day or
// month before it, or the one after it.
enum class RuleSkip { omit, backward, forward };

struct ScaleMonths;

struct RecurRule {
  RuleFrequency frequency = RuleFrequency::daily;
  std::int64_t interval = 1;
  std::int64_t count = 0;                    // 0: none
  std::vector<int> seconds, minutes, hours;  // sorted; expand or limit by frequency
  std::vector<int> months, weekNumbers, yearDays, monthDays, setPositions;
  std::vector<int> weekdays;  // 0 Monday ... 6 Sunday, any week of the period
  struct NthWeekday {
    int nth;
    int weekday;
  };
  std::vector<NthWeekday> nthWeekdays;  // the nth (from the end when negative) of the period
  bool nthInMonth = false;              // nth counted in the month, else in the year
  int weekStart = 0;
  // A rule in another calendar scale (RSCALE): its years, months and days are the scale's, and
  // `months` may name a 13th month. Null for rules of the Gregorian calendar without SKIP.
  std::shared_ptr<ScaleMonths> scale;
  std::vector<int> leapMonths;  // BYMONTH values with an L: the leap month after that month
  RuleSkip skip = RuleSkip::omit;
};

// Hourly, minutely and secondly rules, whose periods are shorter than a day.
inline bool subDaily(const RecurRule& rule) {
  return rule.frequency < RuleFrequency::daily;
}

// One rule being walked from DTSTART (`start`, a wall time; `date` for a date value).
struct RecurWalk {
  RecurRule rule;
  WallSeconds start = 0;
  bool date = false;
  WallSeconds until = INT64_MAX;             // the last wall time the walk may give
  std::int64_t period = 0;                   // periods since DTSTART's, in steps of INTERVAL
  bool loaded = false;                       // the period's days and times below are read
  std::vector<int> days;                     // day numbers of the period that pass the day limits
  std::vector<int> hours, minutes, seconds;  // times of day of the period's instances
  std::vector<std::int64_t> picks;           // with BYSETPOS: the positions it picks, in order
  std::int64_t next = 0;                     // the next position (or pick) of the period
  std::int64_t given = 0;                    // instances given, for COUNT
  std::int64_t spent = 0;                    // work units, but for scale lookups
  bool done = false;
};

// The walk of `rule` for a series whose DTSTART is `start` (wall time; `date` for a date). None
// for a rule that cannot be walked: frequency or interval missing, times of day out of range,
// a calendar scale that is not known (see ics_scale_linux.h), leap months in a rule without
// one, or a sub-daily rule on a date.
std::optional<RecurWalk> recurWalkOf(const icalrecurrencetype& rule, WallSeconds start, bool date);

// Moves a walk without COUNT to the period that holds wall time `to`, when that is later than
// where it stands; the instances before it are never needed.
void skipRecurrence(RecurWalk& walk, WallSeconds to);

// The next instance of the walk, at or after DTSTART and at or before `until`. Examines a
// bounded number of periods per call, adding them to `work`: none with `done` still false means
// "not yet", so that the caller can look at its budget before asking again.
std::optional<WallSeconds> nextRecurrence(RecurWalk& walk, std::int64_t& work);

// The work units that the walk has cost so far, from its start: the periods and days it looked
// at and its lookups in another calendar scale.
std::int64_t walkWork(const RecurWalk& walk);

// The wall time's day number and the day number's date, weekday (0 Monday) and so on.
inline std::int32_t wallDayOf(WallSeconds wall) {
  return static_cast<std::int32_t>(wall >= 0 ? wall / wallDaySeconds
                                             : (wall - wallDaySeconds + 1) / wallDaySeconds);
}
