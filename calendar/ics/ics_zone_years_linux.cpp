#include "ics_zone_years_linux.h"

#include <algorithm>

#include "ical_linux.h"
#include "ics_properties_linux.h"

namespace {

// Four hundred Gregorian years are 146,097 days, a whole number of weeks.
constexpr int cycleYears = 400;
// The latest that a copy's rules may begin, so that it reads the present: Outlook's 1601 is 2001.
constexpr int latestCopyStart = 2001;

// A rule that changes the offset once in every year: yearly, without end, in one month, on the
// first to fourth or the last to fourth-last of one weekday, which every month holds.
bool onceEveryYear(const icalrecurrencetype& rule) {
  if (rule.freq != ICAL_YEARLY_RECURRENCE || rule.interval != 1 || rule.count != 0 ||
      !ical().icaltime_is_null_time(rule.until) || (rule.rscale && *rule.rscale))
    return false;
  if (listedCount(rule.by_month) != 1 ||
      ical().icalrecurrencetype_month_is_leap(rule.by_month[0]) || listedCount(rule.by_day) != 1)
    return false;
  int position = ical().icalrecurrencetype_day_position(rule.by_day[0]);
  bool everyMonth = position != 0 && position >= -4 && position <= 4;
  return everyMonth && listedCount(rule.by_second) == 0 && listedCount(rule.by_minute) == 0 &&
         listedCount(rule.by_hour) == 0 && listedCount(rule.by_month_day) == 0 &&
         listedCount(rule.by_year_day) == 0 && listedCount(rule.by_week_no) == 0 &&
         listedCount(rule.by_set_pos) == 0;
}

// The first year of a part of the zone, when it is of that form; 0 else.
int firstYearOf(icalcomponent* part) {
  icalcomponent_kind kind = ical().icalcomponent_isa(part);
  if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT) return 0;
  if (ical().icalcomponent_count_properties(part, ICAL_RRULE_PROPERTY) != 1 ||
      ical().icalcomponent_count_properties(part, ICAL_RDATE_PROPERTY) != 0 ||
      ical().icalcomponent_count_properties(part, ICAL_EXDATE_PROPERTY) != 0 ||
      ical().icalcomponent_count_properties(part, ICAL_DTSTART_PROPERTY) != 1)
    return 0;
  icalproperty* rule = ical().icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY);
  if (!onceEveryYear(ical().icalproperty_get_rrule(rule))) return 0;
  icalproperty* start = ical().icalcomponent_get_first_property(part, ICAL_DTSTART_PROPERTY);
  icaltimetype first = ical().icalproperty_get_dtstart(start);
  bool plain = !ical().icaltime_is_null_time(first) && !first.is_date && first.year >= 1 &&
               first.year <= 9999 && !ical().icaltime_is_utc(first) && first.zone == nullptr;
  return plain ? first.year : 0;
}

}  // namespace

LaterZone laterZoneCopy(icalcomponent* zone) {
  int earliest = 9999, latest = 0;
  for (icalcomponent* part = ical().icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT);
       part; part = ical().icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
    int year = firstYearOf(part);
    if (year == 0) return {};
    earliest = std::min(earliest, year);
    latest = std::max(latest, year);
  }
  if (latest == 0 || earliest > latestCopyStart) return {};
  int shift = (latestCopyStart - earliest) / cycleYears * cycleYears;
  if (shift == 0 || latest + shift > latestCopyStart) return {};
  // Every part has begun and changed once by then, in the copy as in the original.
  int fromYear = latest + shift + 2;
  icalcomponent* copy = ical().icalcomponent_new_clone(zone);
  if (!copy) return {};
  for (icalcomponent* part = ical().icalcomponent_get_first_component(copy, ICAL_ANY_COMPONENT);
       part; part = ical().icalcomponent_get_next_component(copy, ICAL_ANY_COMPONENT)) {
    icalproperty* start = ical().icalcomponent_get_first_property(part, ICAL_DTSTART_PROPERTY);
    icaltimetype first = ical().icalproperty_get_dtstart(start);
    first.year += shift;
    ical().icalproperty_set_dtstart(start, first);
  }
  return {copy, fromYear};
}
