#include "ics_zone_list_linux.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "ical_linux.h"
#include "ics_properties_linux.h"

namespace {

using namespace std::chrono;

// What writing out one zone's rules may take. A real zone changes a few times a year: the
// system's zones list at most 350 changes up to 2100, Outlook's rules from 1601 a thousand. A zone
// of rules for every Sunday, or of a thousand parts, stays libical's, which expands it only as
// far as it is read.
constexpr size_t listedChangeLimit = 1000;       // changes written out
constexpr std::int64_t listedDayLimit = 400000;  // days looked at to find them

// Before this year libical's iterator counts in the Julian calendar, as ICU's Gregorian
// calendar does before its reform of October 1582.
constexpr int firstGregorianYear = 1583;

struct ListBudget {
  size_t changes = 0;
  std::int64_t days = 0;
};

// A yearly rule of a form whose days are certain: in one month or every month, on the nth
// weekday of the month (first to fourth, or last to fourth-last), on every one of a weekday (of
// some days of the month only, when given, in the first change's month when no month is), or on
// the first change's date.
struct YearlyDays {
  int month = 0;           // 0: every month
  int weekday = -1;        // 0 Sunday to 6 Saturday; -1: none
  int position = 0;        // the nth weekday of the month; 0: every one
  unsigned monthDays = 0;  // bit d: day d of the month; 0: any
  int dateDay = 0;         // with no weekday: the day of the month of the first change
};

std::optional<YearlyDays> yearlyDaysOf(const icalrecurrencetype& rule, const icaltimetype& first) {
  if (rule.freq != ICAL_YEARLY_RECURRENCE || rule.interval != 1 || rule.count != 0 ||
      (rule.rscale && *rule.rscale))
    return std::nullopt;
  if (listedCount(rule.by_second) || listedCount(rule.by_minute) || listedCount(rule.by_hour) ||
      listedCount(rule.by_year_day) || listedCount(rule.by_week_no) || listedCount(rule.by_set_pos))
    return std::nullopt;
  YearlyDays days;
  auto months = listedCount(rule.by_month);
  if (months > 1) return std::nullopt;
  if (months == 1) {
    if (ical().icalrecurrencetype_month_is_leap(rule.by_month[0])) return std::nullopt;
    days.month = ical().icalrecurrencetype_month_month(rule.by_month[0]);
    if (days.month < 1 || days.month > 12) return std::nullopt;
  }
  for (auto i = 0; i < listedCount(rule.by_month_day); ++i) {
    int day = rule.by_month_day[i];
    if (day < 1 || day > 31) return std::nullopt;
    days.monthDays |= 1u << day;
  }
  auto weekdays = listedCount(rule.by_day);
  if (weekdays > 1) return std::nullopt;
  if (weekdays == 1) {
    int weekday = ical().icalrecurrencetype_day_day_of_week(rule.by_day[0]);
    if (weekday < ICAL_SUNDAY_WEEKDAY || weekday > ICAL_SATURDAY_WEEKDAY) return std::nullopt;
    days.weekday = weekday - ICAL_SUNDAY_WEEKDAY;
    days.position = ical().icalrecurrencetype_day_position(rule.by_day[0]);
    // An nth weekday counts in its month, which must be named; days of the month with it are
    // not a form written by anyone.
    if (days.position != 0 &&
        (days.position < -4 || days.position > 4 || days.month == 0 || days.monthDays != 0))
      return std::nullopt;
    // libical reads days of the month with no month in the first change's month only.
    if (days.monthDays != 0 && days.month == 0) days.month = first.month;
    return days;
  }
  // No weekday: the first change's date in the month named (a day every month holds).
  if (days.month == 0 || days.monthDays != 0 || first.day > 28) return std::nullopt;
  days.dateDay = first.day;
  return days;
}

// The days of `year` on which the rule changes, in order; the days looked at are counted in
// `looked`.
std::vector<year_month_day> daysIn(int year, const YearlyDays& rule, std::int64_t& looked) {
  std::vector<year_month_day> found;
  int firstMonth = rule.month ? rule.month : 1, lastMonth = rule.month ? rule.month : 12;
  for (int m = firstMonth; m <= lastMonth; ++m) {
    auto month = std::chrono::year(year) / m;
    ++looked;
    if (rule.weekday < 0) {
      found.push_back(month / std::chrono::day(static_cast<unsigned>(rule.dateDay)));
      continue;
    }
    weekday wanted{static_cast<unsigned>(rule.weekday)};
    if (rule.position > 0) {
      found.push_back(year_month_day(month / wanted[static_cast<unsigned>(rule.position)]));
      continue;
    }
    if (rule.position < 0) {
      auto lastDay = sys_days(month / std::chrono::last);
      auto back = (weekday(lastDay) - wanted).count() + 7 * (-rule.position - 1);
      found.push_back(year_month_day(lastDay - days(back)));
      continue;
    }
    unsigned length = static_cast<unsigned>((month / std::chrono::last).day());
    looked += length;
    for (unsigned d = 1; d <= length; ++d) {
      year_month_day date = month / std::chrono::day(d);
      bool listed = rule.monthDays == 0 || (rule.monthDays >> d & 1u);
      if (listed && weekday(sys_days(date)) == wanted) found.push_back(date);
    }
  }
  return found;
}

std::int64_t secondsOf(const icaltimetype& t) {
  auto day = sys_days(std::chrono::year(t.year) / t.month / t.day);
  return day.time_since_epoch().count() * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

icaltimetype timeAt(year_month_day date, const icaltimetype& clock) {
  icaltimetype time = ical().icaltime_null_time();
  time.year = static_cast<int>(date.year());
  time.month = static_cast<int>(static_cast<unsigned>(date.month()));
  time.day = static_cast<int>(static_cast<unsigned>(date.day()));
  time.hour = clock.hour;
  time.minute = clock.minute;
  time.second = clock.second;
  return time;
}

// A date-time whose fields are those of a real day and time, as every time of the copy must be.
bool realFields(const icaltimetype& t) {
  if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1) return false;
  auto length = static_cast<unsigned>((std::chrono::year(t.year) / t.month / last).day());
  return static_cast<unsigned>(t.day) <= length && t.hour >= 0 && t.hour < 24 && t.minute >= 0 &&
         t.minute < 60 && t.second >= 0 && t.second < 60;
}

// A plain local date-time of the Gregorian calendar: libical's expansion reads only its fields.
bool plainStart(const icaltimetype& t) {
  return !ical().icaltime_is_null_time(t) && !t.is_date && !ical().icaltime_is_utc(t) &&
         t.zone == nullptr && realFields(t) && t.year >= firstGregorianYear &&
         t.year <= listedLastYear;
}

// The last value of a property of `part`, as libical's expansion reads the zone's parts.
template <typename Read>
auto lastOf(icalcomponent* part, icalproperty_kind kind, Read read)
    -> std::optional<decltype(read(nullptr))> {
  std::optional<decltype(read(nullptr))> value;
  for (icalproperty* p = ical().icalcomponent_get_first_property(part, kind); p;
       p = ical().icalcomponent_get_next_property(part, kind))
    value = read(p);
  return value;
}

// The offset before a part's change, as libical's expansion reads it: TZOFFSETFROM, else (as
// Outlook for Mac writes a zone without summer time) TZOFFSETTO.
std::optional<int> offsetBefore(icalcomponent* part) {
  auto from = lastOf(part, ICAL_TZOFFSETFROM_PROPERTY, ical().icalproperty_get_tzoffsetfrom);
  return from ? from : lastOf(part, ICAL_TZOFFSETTO_PROPERTY, ical().icalproperty_get_tzoffsetto);
}

// Puts RDATEs of `changes` in place of the rule `ruleProperty` of `part`.
bool replaceRule(icalcomponent* part, icalproperty* ruleProperty,
                 const std::vector<icaltimetype>& changes) {
  ical().icalcomponent_remove_property(part, ruleProperty);
  ical().icalproperty_free(ruleProperty);
  for (const icaltimetype& change : changes) {
    icaldatetimeperiodtype date{};
    date.time = change;
    date.period.start = date.period.end = ical().icaltime_null_time();
    icalproperty* rdate = ical().icalproperty_new_rdate(date);
    if (!rdate) return false;
    ical().icalcomponent_add_property(part, rdate);
  }
  return true;
}

// Replaces the RRULE of `part` by RDATEs of the changes it gives, as libical's expansion of a
// zone takes them: after the first change (which is always one), up to the rule's end, which a
// UTC end reads with the offset before the change. False when the part must stay as it is.
bool listPart(icalcomponent* part, ListBudget& budget) {
  icalcomponent_kind kind = ical().icalcomponent_isa(part);
  if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT) return true;
  auto count = [&](icalproperty_kind property) {
    return ical().icalcomponent_count_properties(part, property);
  };
  if (count(ICAL_RRULE_PROPERTY) == 0) return true;
  // libical leaves a part without these alone: its rule is never walked.
  if (count(ICAL_DTSTART_PROPERTY) == 0 || count(ICAL_TZOFFSETTO_PROPERTY) == 0) return true;
  if (count(ICAL_RRULE_PROPERTY) != 1 || count(ICAL_DTSTART_PROPERTY) != 1 ||
      count(ICAL_TZOFFSETTO_PROPERTY) != 1 || count(ICAL_TZOFFSETFROM_PROPERTY) > 1)
    return false;
  icalproperty* ruleProperty = ical().icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY);
  icalrecurrencetype rule = ical().icalproperty_get_rrule(ruleProperty);
  icaltimetype first = ical().icalproperty_get_dtstart(
      ical().icalcomponent_get_first_property(part, ICAL_DTSTART_PROPERTY));
  if (!plainStart(first)) return false;
  auto ruleDays = yearlyDaysOf(rule, first);
  if (!ruleDays) return false;
  std::int64_t end = INT64_MAX;
  if (!ical().icaltime_is_null_time(rule.until)) {
    if (rule.until.is_date || (rule.until.zone != nullptr && !ical().icaltime_is_utc(rule.until)))
      return false;
    end = secondsOf(rule.until);
    if (ical().icaltime_is_utc(rule.until)) end += offsetBefore(part).value_or(0);
  }
  std::int64_t start = secondsOf(first);
  std::vector<icaltimetype> changes;
  for (int year = first.year; year <= listedLastYear; ++year) {
    for (year_month_day date : daysIn(year, *ruleDays, budget.days)) {
      if (!date.ok()) continue;
      icaltimetype change = timeAt(date, first);
      std::int64_t at = secondsOf(change);
      if (at <= start) continue;
      if (at > end) return replaceRule(part, ruleProperty, changes);
      if (++budget.changes > listedChangeLimit) return false;
      changes.push_back(change);
    }
    if (budget.days > listedDayLimit) return false;
  }
  return replaceRule(part, ruleProperty, changes);
}
// One change of a zone as libical expands it: its instant, and the first wall time that reads
// as after it (the earlier of the wall times just before and after it).
struct Change {
  std::int64_t at;
  std::int64_t wallFrom;
};

// Whether the changes of `zone` (whose rules are written out) begin, as wall times, in the order
// of their instants. libical finds the change in force at a wall time by stepping from the middle
// of the zone's changes, which are more in the copy than in the zone as first expanded: the two
// find the same change wherever they start only when the wall times are in order. The changes
// of real zones are months apart, and are.
bool changesInOrder(icalcomponent* zone) {
  std::vector<Change> changes;
  for (icalcomponent* part = ical().icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT);
       part; part = ical().icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
    icalcomponent_kind kind = ical().icalcomponent_isa(part);
    if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT) continue;
    auto start = lastOf(part, ICAL_DTSTART_PROPERTY, ical().icalproperty_get_dtstart);
    auto to = lastOf(part, ICAL_TZOFFSETTO_PROPERTY, ical().icalproperty_get_tzoffsetto);
    if (!start || !to) continue;  // libical leaves the part out
    if (!realFields(*start)) return false;
    std::int64_t before = *offsetBefore(part), earlier = std::min<std::int64_t>(*to, before);
    auto add = [&](std::int64_t at) { changes.push_back({at, at + earlier}); };
    add(secondsOf(*start) - before);
    for (icalproperty* p = ical().icalcomponent_get_first_property(part, ICAL_RDATE_PROPERTY); p;
         p = ical().icalcomponent_get_next_property(part, ICAL_RDATE_PROPERTY)) {
      icaltimetype date = ical().icalproperty_get_rdate(p).time;
      if (!realFields(date)) return false;
      if (date.is_date)
        date.hour = start->hour, date.minute = start->minute, date.second = start->second;
      // A date takes the first change's clock; a date and a UTC time are not shifted.
      add(secondsOf(date) - (date.is_date || ical().icaltime_is_utc(date) ? 0 : before));
    }
  }
  std::stable_sort(changes.begin(), changes.end(),
                   [](const Change& a, const Change& b) { return a.at < b.at; });
  return std::is_sorted(changes.begin(), changes.end(),
                        [](const Change& a, const Change& b) { return a.wallFrom < b.wallFrom; });
}

}  // namespace

icalcomponent* listedZoneCopy(icalcomponent* zone) {
  icalcomponent* copy = ical().icalcomponent_new_clone(zone);
  if (!copy) return nullptr;
  ListBudget budget;
  bool listed = true;
  for (icalcomponent* part = ical().icalcomponent_get_first_component(copy, ICAL_ANY_COMPONENT);
       part && listed; part = ical().icalcomponent_get_next_component(copy, ICAL_ANY_COMPONENT))
    listed = listPart(part, budget);
  if (listed && changesInOrder(copy)) return copy;
  ical().icalcomponent_free(copy);
  return nullptr;
}
