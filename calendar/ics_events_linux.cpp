// Reading the VEVENTs of one file into series: what libical parses, turned into instants.
#include <algorithm>
#include <map>

#include "ical_linux.h"
#include "ics_lines_linux.h"
#include "ics_linux.h"
#include "ics_properties_linux.h"
#include "ics_scan_linux.h"
#include "ics_text_linux.h"
#include "ics_time_linux.h"

namespace {

using std::chrono::milliseconds;

// The length of the instances: DTEND, else DURATION, else a day for a date and nothing for a
// time. An end before the start counts as the start.
void readLength(IcsSeries& series, icalcomponent* event, icaltimetype start, Instant startAt,
                icalcomponent* calendar) {
  // Once DTEND has a value, DURATION is not consulted: an end that yields no instant leaves the
  // lengths as they were.
  icaltimetype end = propertyTime(event, ICAL_DTEND_PROPERTY, calendar);
  if (!ical().icaltime_is_null_time(end)) {
    // Days are counted on the calendar, not in hours, so a clock change in between does not alter
    // them: DTSTART 20240301 with DTEND 20240303 gives 2. A date start with a timed end takes the
    // exact branch instead.
    if (series.allDay && end.is_date) {
      series.lengthDays = std::max(0, wallDay(end) - wallDay(start));
    } else if (auto endAt = instantOf(end)) {
      series.length = std::max(milliseconds(0), *endAt - startAt);
    }
    return;
  }
  if (ical().icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
    icaldurationtype d = ical().icalcomponent_get_duration(event);
    // Returns before the one-day default at the end, so an all-day event with a negative duration
    // does not get that day.
    if (d.is_neg) return;
    // libical's weeks and days are unsigned, so the cap comes before the cast and the int cannot
    // turn negative. P1W2D gives 9.
    int wholeDays = static_cast<int>(std::min(d.weeks * 7 + d.days, 3660000u));
    auto exact = std::chrono::hours(d.hours) + std::chrono::minutes(d.minutes) +
                 std::chrono::seconds(d.seconds);
    // An all-day series keeps days and hours apart, a timed one adds them up: P1DT2H becomes
    // lengthDays 1 and length 2 h for the first, length 26 h for the second.
    series.length = series.allDay ? exact : exact + std::chrono::days(wholeDays);
    if (series.allDay) series.lengthDays = wholeDays;
    return;
  }
  if (series.allDay) series.lengthDays = 1;
}

// Adds the RDATEs to the DTSTART instance that readEvent has already put into `dates`. The stable
// sort keeps that instance ahead of an RDATE with the same start; such duplicates are not removed
// here.
void readDates(IcsSeries& series, icalcomponent* event, icalcomponent* calendar) {
  for (icalproperty* p = ical().icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
       p = ical().icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
    icaldatetimeperiodtype value = ical().icalproperty_get_rdate(p);
    // libical fills either the time or the period of an RDATE, so a null time marks the period
    // form.
    bool period = ical().icaltime_is_null_time(value.time);
    icaltimetype when = zonedTime(p, period ? value.period.start : value.time, calendar);
    auto at = instantOf(when);
    if (!at) continue;
    IcsInstance instance{*at, *at, wallDay(when), true};
    if (period && !ical().icaltime_is_null_time(value.period.end)) {
      auto end = instantOf(zonedTime(p, value.period.end, calendar));
      // An end that yields no instant, or lies before the start, gives an instance of no length.
      instance.end = std::max(*at, end.value_or(*at));
    } else if (period) {
      icaldurationtype d = value.period.duration;
      auto exact =
          std::chrono::seconds(static_cast<std::int64_t>(ical().icaldurationtype_as_int(d)));
      // For 20240301T100000Z/PT1H30M this adds 5400 seconds, so the end is 11:30. A negative
      // duration counts as zero.
      instance.end = *at + std::max(milliseconds(0), milliseconds(exact));
    } else {
      instance.fixedEnd = false;  // the walk gives it the series' length
    }
    series.dates.push_back(instance);
  }
  std::stable_sort(series.dates.begin(), series.dates.end(),
                   [](const IcsInstance& a, const IcsInstance& b) { return a.start < b.start; });
}

void readExclusions(IcsSeries& series, icalcomponent* event, icalcomponent* calendar) {
  for (icalproperty* p = ical().icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
       p = ical().icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
    icaltimetype when = zonedTime(p, ical().icalproperty_get_exdate(p), calendar);
    // An EXDATE of the other kind than DTSTART has no instant to compare with, so it excludes by
    // day: 20240305 on a series that starts at 10:00 goes to `excludedDays`, while 20240305T100000
    // goes to `excluded`.
    if (when.is_date != series.allDay) {
      series.excludedDays.push_back(wallDay(when));
    } else if (auto at = instantOf(when)) {
      series.excluded.push_back(*at);
    }
  }
  std::sort(series.excluded.begin(), series.excluded.end());
  std::sort(series.excludedDays.begin(), series.excludedDays.end());
}

// Gives nothing when DTSTART yields no instant, since length, dates and rules all build on it. The
// series shares ownership of the document, so the parsed tree outlives this call, but it only
// points to `owner`, which must live as long as the series.
std::optional<IcsSeries> readEvent(const std::shared_ptr<IcsDocument>& document,
                                   icalcomponent* event, icalcomponent* calendar,
                                   const Calendar& owner, std::string_view fileName, size_t index,
                                   Instant from, Instant to) {
  icaltimetype start = propertyTime(event, ICAL_DTSTART_PROPERTY, calendar);
  auto startAt = instantOf(start);
  if (!startAt) return std::nullopt;
  IcsSeries series;
  series.document = document;
  series.allDay = start.is_date;
  // A zone defined by a VTIMEZONE belongs to the parsed tree, which `series.document` keeps alive.
  series.zone = start.is_date ? nullptr : const_cast<icaltimezone*>(start.zone);
  readLength(series, event, start, *startAt, calendar);
  const char* uid = ical().icalcomponent_get_uid(event);
  series.event.calendarItemIdentifier = validText(uid ? uid : "", 4096);
  series.event.eventIdentifier =
      eventIdentifierOf(owner, fileName, series.event.calendarItemIdentifier, index);
  series.event.status = statusOf(event);
  series.event.availability = availabilityOf(event);
  series.event.isAllDay = series.allDay;
  series.event.calendar = &owner;
  if (icalproperty* summary =
          ical().icalcomponent_get_first_property(event, ICAL_SUMMARY_PROPERTY)) {
    const char* text = ical().icalproperty_get_summary(summary);
    series.event.title = validText(text ? text : "", icsTitleByteLimit);
  }
  // Added before the RECURRENCE-ID check, so that an override has exactly this one instance. Its
  // end is still a placeholder equal to the start.
  series.dates.push_back({*startAt, *startAt, wallDay(start), false});
  icaltimetype recurrenceId = propertyTime(event, ICAL_RECURRENCEID_PROPERTY, calendar);
  if (!ical().icaltime_is_null_time(recurrenceId)) {
    series.recurrenceId = instantOf(recurrenceId);
    // An unusable RECURRENCE-ID still marks an override, taken to replace the instance at its own
    // start. Overrides return here, without RDATE, EXDATE or rules of their own.
    if (!series.recurrenceId) series.recurrenceId = *startAt;
    return series;
  }
  readDates(series, event, calendar);
  readExclusions(series, event, calendar);
  startRules(series, event, start, from, to);
  return series;
}

// The components whose VEVENTs are read: the file's VCALENDARs, and the file itself when it
// holds several components side by side (libical gathers them under an XROOT), as programs
// that write bare VEVENTs do.
std::vector<icalcomponent*> calendarsOf(icalcomponent* root) {
  // libical's component search looks at direct children only, so listing the XROOT beside its
  // VCALENDARs does not yield an event twice.
  if (ical().icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) return {root};
  std::vector<icalcomponent*> calendars;
  if (ical().icalcomponent_isa(root) == ICAL_XROOT_COMPONENT) calendars.push_back(root);
  for (icalcomponent* c = ical().icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
       c; c = ical().icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
    calendars.push_back(c);
  return calendars;
}

}  // namespace

std::vector<IcsSeries> readIcsSeries(const std::string& text, const Calendar& calendar,
                                     std::string_view fileName, Instant start, Instant end) {
  IcsLines lines = linesOfText(text);
  return readIcsSeries(lines, calendar, fileName, start, end);
}

std::vector<IcsSeries> readIcsSeries(IcsLines& lines, const Calendar& calendar,
                                     std::string_view fileName, Instant start, Instant end) {
  std::vector<IcsSeries> all;
  if (!loadIcal()) return all;
  auto document = std::make_shared<IcsDocument>();
  // When essentialText gives up on a file, the parser gets an empty text rather than a truncated
  // one.
  document->root.reset(ical().icalparser_parse_string(essentialText(lines, isSystemZone).c_str()));
  // libical's error number outlives the call that set it; clearing it keeps a parse error from
  // being taken for a later call's.
  ical().icalerror_clear_errno();
  if (!document->root) return all;
  std::vector<icalcomponent*> events;
  std::vector<icalcomponent*> owners;
  // A lone VEVENT is itself the root, so calendarsOf would not find it. It has no calendar around
  // it, hence the null owner.
  if (ical().icalcomponent_isa(document->root.get()) == ICAL_VEVENT_COMPONENT) {
    events.push_back(document->root.get());
    owners.push_back(nullptr);
  }
  for (icalcomponent* cal : calendarsOf(document->root.get())) {
    dropHostileZones(cal);
    // The walk's cursor is stored in the calendar component, so the events are gathered first and
    // read in a second loop, where readEvent may use that calendar freely.
    for (icalcomponent* e = ical().icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); e;
         e = ical().icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
      events.push_back(e);
      owners.push_back(cal);
    }
  }
  // Holds indexes, not pointers, because `all` may reallocate as it grows. With a repeated UID the
  // first series wins, and an empty UID is left out, so events without one are never linked.
  std::map<std::string, size_t> seriesByUid;
  for (size_t i = 0; i < events.size(); ++i) {
    auto series = readEvent(document, events[i], owners[i], calendar, fileName, i, start, end);
    if (!series) continue;
    if (!series->recurrenceId && !series->event.calendarItemIdentifier.empty())
      seriesByUid.emplace(series->event.calendarItemIdentifier, all.size());
    all.push_back(std::move(*series));
  }
  // Overrides replace the instance of their series that they name; an override whose series
  // is missing stands on its own. Both share the series' event identifier.
  for (IcsSeries& series : all) {
    // Needs every series read first, as an override may precede its series in the file. If the 8
    // March 10:00 instance moves to 12:00, the series records 10:00 as overridden and the override
    // stays in `all` with its 12:00 start.
    if (!series.recurrenceId) continue;
    auto master = seriesByUid.find(series.event.calendarItemIdentifier);
    if (master == seriesByUid.end()) continue;
    all[master->second].overridden.push_back(*series.recurrenceId);
  }
  for (IcsSeries& series : all) std::sort(series.overridden.begin(), series.overridden.end());
  return all;
}

void freeComponent(icalcomponent* component) {
  ical().icalcomponent_free(component);
}

void freeIterator(icalrecur_iterator* iterator) {
  ical().icalrecur_iterator_free(iterator);
}

// Fills in the series' one shared Event, so the next call for the same series overwrites the
// result. A moved instance reports the start it replaces as its occurrenceDate. `instance.end`
// must already be final.
const Event& occurrenceEvent(IcsSeries& series, const IcsInstance& instance) {
  series.event.startDate = instance.start;
  series.event.endDate = instance.end;
  series.event.occurrenceDate = series.recurrenceId.value_or(instance.start);
  return series.event;
}
