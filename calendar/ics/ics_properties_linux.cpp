#include "ics_properties_linux.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "ics_time_linux.h"

icaltimetype zonedTime(icalproperty* property, icaltimetype time, icalcomponent* calendar) {
  if (ical().icaltime_is_null_time(time) || time.is_date || ical().icaltime_is_utc(time))
    return time;
  icalparameter* tzid = ical().icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
  time.zone = tzid ? zoneForTzid(ical().icalparameter_get_tzid(tzid), calendar) : nullptr;
  return time;
}

icaltimetype exdateTime(icalproperty* property, icalcomponent* calendar) {
  // icalproperty_get_exdate reads the value as a DATE-TIME (a DATE or a period's start alike)
  // and keeps a time in UTC as it is; the zone it attaches to others, zonedTime replaces.
  icalvalue* value = ical().icalproperty_get_value(property);
  if (!value) return ical().icaltime_null_time();
  return zonedTime(property, ical().icalvalue_get_datetime(value), calendar);
}

std::vector<icaltimezone*> writtenZones(const IcsWrittenDates& dates, icalcomponent* calendar) {
  std::vector<icaltimezone*> zones;
  for (const std::string& tzid : dates.tzids)
    zones.push_back(tzid.empty() ? nullptr : zoneForTzid(tzid.c_str(), calendar));
  return zones;
}

icaltimetype writtenTime(const IcsWrittenTime& written, const std::vector<icaltimezone*>& zones) {
  // As libical's reading of the value: the fields as written, UTC for a final 'Z'.
  icaltimetype time = ical().icaltime_null_time();
  time.year = written.year;
  time.month = written.month;
  time.day = written.day;
  time.hour = written.hour;
  time.minute = written.minute;
  time.second = written.second;
  time.is_date = written.date;
  if (written.utc) time.zone = ical().icaltimezone_get_utc_timezone();
  if (ical().icaltime_is_null_time(time) || time.is_date || written.utc) return time;
  time.zone = zones[written.tzid];
  return time;
}

icaltimetype propertyTime(icalcomponent* event, icalproperty_kind kind, icalcomponent* calendar) {
  icalproperty* property = ical().icalcomponent_get_first_property(event, kind);
  if (!property || !ical().icalproperty_get_value(property)) return ical().icaltime_null_time();
  return zonedTime(property,
                   ical().icalvalue_get_datetimedate(ical().icalproperty_get_value(property)),
                   calendar);
}

long availabilityOf(icalcomponent* event) {
  long availability = 0;
  icalproperty* transp = ical().icalcomponent_get_first_property(event, ICAL_TRANSP_PROPERTY);
  if (transp && ical().icalproperty_get_transp(transp) == ICAL_TRANSP_TRANSPARENT) availability = 1;
  for (icalproperty* p = ical().icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p;
       p = ical().icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
    const char* name = ical().icalproperty_get_x_name(p);
    const char* value = ical().icalproperty_get_x(p);
    if (!name || !value || strcasecmp(name, "X-MICROSOFT-CDO-BUSYSTATUS") != 0) continue;
    if (strcasecmp(value, "FREE") == 0) return 1;
    if (strcasecmp(value, "TENTATIVE") == 0) return 2;
    if (strcasecmp(value, "BUSY") == 0) return 0;
    if (strcasecmp(value, "OOF") == 0) return 3;
  }
  return availability;
}

long statusOf(icalcomponent* event) {
  switch (ical().icalcomponent_get_status(event)) {
    case ICAL_STATUS_CANCELLED:
      return 3;
    case ICAL_STATUS_TENTATIVE:
      return 2;
    case ICAL_STATUS_CONFIRMED:
      return 1;
    default:
      return 0;
  }
}

std::string eventIdentifierOf(const Calendar& calendar, std::string_view fileName,
                              const std::string& uid, size_t index) {
  // FNV-1a over the calendar and the file: unique in the store, the same in every run.
  std::uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](std::string_view bytes) {
    for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  };
  mix(calendar.calendarIdentifier);
  mix(std::string_view("\0", 1));
  mix(fileName);
  char prefix[20];
  std::snprintf(prefix, sizeof prefix, "%016llx/", static_cast<unsigned long long>(hash));
  return prefix + (uid.empty() ? "#" + std::to_string(index) : uid);
}

namespace {

// A generous count of the changes that libical makes of a yearly zone rule when it expands the
// zone up to the year 9999: the instances a year that its BY lists allow, times its years.
std::int64_t ruleChanges(const icalrecurrencetype& rule, icaltimetype start) {
  std::int64_t days =
      std::max({std::int64_t{1}, listedCount(rule.by_month_day), listedCount(rule.by_year_day),
                5 * listedCount(rule.by_day), 7 * listedCount(rule.by_week_no)});
  std::int64_t perYear = std::max(std::int64_t{1}, listedCount(rule.by_month)) * days *
                         std::max(std::int64_t{1}, listedCount(rule.by_hour)) *
                         std::max(std::int64_t{1}, listedCount(rule.by_minute)) *
                         std::max(std::int64_t{1}, listedCount(rule.by_second));
  std::int64_t first = ical().icaltime_is_null_time(start) ? 1 : std::max(1, start.year);
  std::int64_t last = ical().icaltime_is_null_time(rule.until) ? 9999 : rule.until.year;
  return perYear * std::clamp<std::int64_t>(last - first + 1, 1, 9999);
}

// What a VTIMEZONE's rules may give: its changes up to the year 9999 (a generous count), its
// RDATEs, and whether every rule is yearly.
struct ZoneSize {
  std::int64_t changes = 0;
  int dates = 0;
  bool yearly = true;
};

ZoneSize zoneSize(icalcomponent* zone) {
  ZoneSize size;
  for (icalcomponent* part = ical().icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT);
       part; part = ical().icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
    icaltimetype start = propertyTime(part, ICAL_DTSTART_PROPERTY, nullptr);
    for (icalproperty* p = ical().icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); p;
         p = ical().icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
      icalrecurrencetype rule = ical().icalproperty_get_rrule(p);
      size.yearly = size.yearly && rule.freq == ICAL_YEARLY_RECURRENCE;
      size.changes = std::min(size.changes + ruleChanges(rule, start), zoneChangeLimit + 1);
    }
    size.dates += ical().icalcomponent_count_properties(part, ICAL_RDATE_PROPERTY);
  }
  return size;
}

}  // namespace

void dropHostileZones(icalcomponent* calendar) {
  std::vector<icalcomponent*> hostile;
  for (icalcomponent* zone =
           ical().icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT);
       zone; zone = ical().icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
    ZoneSize size = zoneSize(zone);
    if (!size.yearly || size.dates > 1000 || size.changes > zoneChangeLimit)
      hostile.push_back(zone);
  }
  for (icalcomponent* zone : hostile) {
    ical().icalcomponent_remove_component(calendar, zone);
    ical().icalcomponent_free(zone);
  }
}

bool ordinaryZone(icalcomponent* zone) {
  ZoneSize size = zoneSize(zone);
  // Two yearly rules of one weekday a year each count 10 a year.
  return size.yearly && size.dates <= 1000 && size.changes <= 10 * 9999;
}
