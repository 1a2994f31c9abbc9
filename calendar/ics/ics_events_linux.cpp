// Reading the VEVENTs of one file into series: what libical parses, turned into instants.
#include <algorithm>
#include <map>

#include "ical_linux.h"
#include "ics_event_dates_linux.h"
#include "ics_lines_linux.h"
#include "ics_linux.h"
#include "ics_parts_linux.h"
#include "ics_properties_linux.h"
#include "ics_scan_linux.h"
#include "ics_text_linux.h"
#include "ics_time_linux.h"

namespace {

using std::chrono::milliseconds;

// The length of the instances: DTEND (an exact length), else DURATION (its days and weeks keep
// the wall clock, the rest is exact), else a day for a date and nothing for a time. An end
// before the start counts as the start; one that cannot be read, as none.
void readLength(IcsSeries& series, icalcomponent* event, icaltimetype start, Instant startAt,
                icalcomponent* calendar) {
  icaltimetype end = propertyTime(event, ICAL_DTEND_PROPERTY, calendar);
  if (wallSecondsOf(end) != wallUnknown) {
    series.budget->spent += timeWork(end);
    if (series.allDay && end.is_date) {
      series.lengthDays = std::max(0, wallDay(end) - wallDay(start));
    } else if (auto endAt = instantOf(end)) {
      series.length = std::max(milliseconds(0), *endAt - startAt);
    }
    return;
  }
  if (ical().icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
    icaldurationtype d = ical().icalcomponent_get_duration(event);
    if (d.is_neg) return;
    series.lengthDays = durationDays(d);
    series.length = durationExact(d);
    return;
  }
  if (series.allDay) series.lengthDays = 1;
}

// An override's RECURRENCE-ID and its RANGE; false for an event that is no override.
bool readRecurrenceId(IcsSeries& series, icalcomponent* event, icalcomponent* calendar) {
  icalproperty* property =
      ical().icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
  icaltimetype id = propertyTime(event, ICAL_RECURRENCEID_PROPERTY, calendar);
  if (ical().icaltime_is_null_time(id)) return false;
  series.budget->spent += timeWork(id);
  series.recurrenceId = instantOf(id);
  if (!series.recurrenceId) series.recurrenceId = series.dates.front().start;
  WallSeconds wall = wallSecondsOf(id);
  if (!id.is_date && wall != wallUnknown && wall % wallDaySeconds == 0) series.midnightId = wall;
  icalparameter* range = ical().icalproperty_get_first_parameter(property, ICAL_RANGE_PARAMETER);
  series.thisAndFuture = range && ical().icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
  return true;
}

std::optional<IcsSeries> readEvent(const std::shared_ptr<IcsDocument>& document,
                                   const std::shared_ptr<IcsFileBudget>& budget,
                                   icalcomponent* event, const IcsWrittenDates* written,
                                   icalcomponent* calendar, const Calendar& owner,
                                   std::string_view fileName, size_t index, Instant from,
                                   Instant to, bool wholeWalk = false) {
  // Once the file's work is spent its events give nothing: they need not be read. Reading the
  // times of an event costs as converting them does when its rules are walked (far in the
  // future, in a zone, some milliseconds each).
  if (spentUp(*budget)) return std::nullopt;
  icaltimetype start = propertyTime(event, ICAL_DTSTART_PROPERTY, calendar);
  budget->spent += timeWork(start);
  auto startAt = instantOf(start);
  if (!startAt) return std::nullopt;
  IcsSeries series;
  series.document = document;
  series.budget = budget;
  series.allDay = start.is_date;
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
  series.dates.push_back({*startAt, *startAt, wallSecondsOf(start), false});
  if (readRecurrenceId(series, event, calendar)) return series;
  // As DTSTART alone gives it: with RDATEs, every EXDATE is needed.
  DateRange near = dateRange(series, wholeWalk, from, to);
  bool dated = readDates(series, event, written, calendar, near);
  readExclusions(series, event, written, calendar, dated ? DateRange{} : near);
  startRules(series, event, start, from, to);
  return series;
}

// The components whose VEVENTs are read: the file's VCALENDARs, and the file itself when it
// holds several components side by side (libical gathers them under an XROOT), as programs
// that write bare VEVENTs do.
std::vector<icalcomponent*> calendarsOf(icalcomponent* root) {
  if (ical().icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) return {root};
  std::vector<icalcomponent*> calendars;
  if (ical().icalcomponent_isa(root) == ICAL_XROOT_COMPONENT) calendars.push_back(root);
  for (icalcomponent* c = ical().icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
       c; c = ical().icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
    calendars.push_back(c);
  return calendars;
}

// Where a VEVENT came from, so that its series can be read again for another range.
struct EventSource {
  icalcomponent* event;
  icalcomponent* calendar;
  size_t index;
  const IcsWrittenDates* written;  // its EXDATEs read before libical; may be null
};

// An all-day series names its instances by date; an override that names one by a time at
// midnight (as some calendar services write them) means the instance of that date.
void matchMidnightId(IcsSeries& change, const IcsSeries& master) {
  if (!master.allDay || !change.midnightId) return;
  if (auto day = localMidnight(wallDayOf(*change.midnightId))) change.recurrenceId = *day;
}

// The instances of `master` from `change`'s RECURRENCE-ID up to `windowEnd`, changed as
// RANGE=THISANDFUTURE says: moved as far on the wall clock as `change` moved its own instance,
// with `change`'s length and properties. The series is read again for the range that the moved
// instances come from.
std::optional<IcsSeries> futureWindow(const std::shared_ptr<IcsDocument>& document,
                                      const IcsSeries& master, const EventSource& source,
                                      const IcsSeries& change, std::optional<Instant> windowEnd,
                                      const Calendar& owner, std::string_view fileName,
                                      Instant from, Instant to) {
  Instant id = *change.recurrenceId, moved = change.dates.front().start;
  auto spread = change.length + std::chrono::days(change.lengthDays);
  auto window =
      readEvent(document, master.budget, source.event, source.written, source.calendar, owner,
                fileName, source.index, from - (moved - id) - spread, to - (moved - id), true);
  if (!window) return std::nullopt;
  WallSeconds movedWall = wallSecondsAt(moved, master.zone),
              idWall = wallSecondsAt(id, master.zone);
  window->budget->spent += conversionCost(master, movedWall) + conversionCost(master, idWall);
  window->shift = movedWall - idWall;
  window->windowStart = id;
  window->windowEnd = windowEnd;
  window->overridden = master.overridden;
  window->length = change.length;
  window->lengthDays = change.lengthDays;
  window->event.title = change.event.title;
  window->event.status = change.event.status;
  window->event.availability = change.event.availability;
  return window;
}

// Where the series of a window go in the order of a file: after every event, by their series'
// place, then in order of RECURRENCE-ID.
constexpr std::uint64_t windowPlaces = std::uint64_t{1} << 62;

// The series of the VEVENTs of the essential text `text`; the k-th VEVENT is the file's
// `indexes[k]`-th (all of them in order when null).
std::vector<IcsSeries> readDocument(const std::string& text, const Calendar& calendar,
                                    std::string_view fileName, const std::vector<size_t>* indexes,
                                    const std::vector<IcsWrittenDates>* written,
                                    const std::shared_ptr<IcsFileBudget>& budget, Instant start,
                                    Instant end, std::vector<std::uint64_t>& places) {
  std::vector<IcsSeries> all;
  if (!loadIcal()) return all;
  size_t base = places.size();
  auto document = std::make_shared<IcsDocument>();
  document->root.reset(ical().icalparser_parse_string(text.c_str()));
  ical().icalerror_clear_errno();
  if (!document->root) return all;
  std::vector<EventSource> events;
  auto placeOf = [&](size_t k) { return indexes && k < indexes->size() ? (*indexes)[k] : k; };
  auto writtenOf = [&](size_t k) {
    return written && k < written->size() ? &(*written)[k] : nullptr;
  };
  if (ical().icalcomponent_isa(document->root.get()) == ICAL_VEVENT_COMPONENT)
    events.push_back({document->root.get(), nullptr, placeOf(0), writtenOf(0)});
  std::vector<icalcomponent*> calendars = calendarsOf(document->root.get());
  for (icalcomponent* cal : calendars) dropHostileZones(cal);
  shareFileZones(calendars, ordinaryZone);
  for (icalcomponent* cal : calendars) {
    for (icalcomponent* e = ical().icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); e;
         e = ical().icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT))
      events.push_back({e, cal, placeOf(events.size()), writtenOf(events.size())});
  }
  std::map<std::string, size_t> seriesByUid;
  std::vector<size_t> sourceOf;
  for (size_t k = 0; k < events.size(); ++k) {
    const EventSource& source = events[k];
    auto series = readEvent(document, budget, source.event, source.written, source.calendar,
                            calendar, fileName, source.index, start, end);
    if (!series) continue;
    if (!series->recurrenceId && !series->event.calendarItemIdentifier.empty())
      seriesByUid.emplace(series->event.calendarItemIdentifier, all.size());
    sourceOf.push_back(k);
    places.push_back(source.index);
    all.push_back(std::move(*series));
  }
  // Overrides replace the instance of their series that they name; an override whose series
  // is missing stands on its own. Both share the series' event identifier.
  std::map<size_t, std::map<Instant, size_t>> futureChanges;  // by series: RECURRENCE-ID, override
  for (size_t i = 0; i < all.size(); ++i) {
    if (!all[i].recurrenceId) continue;
    auto master = seriesByUid.find(all[i].event.calendarItemIdentifier);
    if (master == seriesByUid.end()) continue;
    matchMidnightId(all[i], all[master->second]);
    all[master->second].overridden.push_back(*all[i].recurrenceId);
    if (all[i].thisAndFuture) futureChanges[master->second][*all[i].recurrenceId] = i;
  }
  for (IcsSeries& series : all) std::sort(series.overridden.begin(), series.overridden.end());
  for (const auto& [master, changes] : futureChanges) {
    all[master].windowEnd = changes.begin()->first;
    std::uint64_t ordinal = 0;
    for (auto change = changes.begin(); change != changes.end(); ++change) {
      auto next = std::next(change);
      auto windowEnd = next == changes.end() ? std::nullopt : std::optional(next->first);
      auto window = futureWindow(document, all[master], events[sourceOf[master]],
                                 all[change->second], windowEnd, calendar, fileName, start, end);
      if (!window) continue;
      places.push_back(windowPlaces + (std::uint64_t{places[base + master]} << 24) + ordinal++);
      all.push_back(std::move(*window));
    }
  }
  // Most files' zones are the system's or kept for the process: their trees go now, not when
  // their last series is walked, so that memory follows the series and not the files read.
  bool ownZone = std::any_of(all.begin(), all.end(),
                             [](const IcsSeries& series) { return isFileZone(series.zone); });
  if (!ownZone)
    for (IcsSeries& series : all) series.document.reset();
  return all;
}

}  // namespace

std::vector<IcsSeries> readIcsSeries(const std::string& text, const Calendar& calendar,
                                     std::string_view fileName, Instant start, Instant end) {
  IcsLines lines = linesOfText(text);
  return readIcsSeries(lines, calendar, fileName, start, end);
}

std::vector<IcsSeries> readIcsSeries(IcsLines& lines, const Calendar& calendar,
                                     std::string_view fileName, Instant start, Instant end) {
  std::vector<std::uint64_t> places;
  return readIcsWhole(lines, calendar, fileName, std::make_shared<IcsFileBudget>(), start, end,
                      places);
}

std::vector<IcsSeries> readIcsWhole(IcsLines& lines, const Calendar& calendar,
                                    std::string_view fileName,
                                    const std::shared_ptr<IcsFileBudget>& budget, Instant start,
                                    Instant end, std::vector<std::uint64_t>& places) {
  if (!loadIcal()) return {};
  return readDocument(essentialText(lines, isSystemZone), calendar, fileName, nullptr, nullptr,
                      budget, start, end, places);
}

std::vector<IcsSeries> readIcsPart(const std::string& text, const Calendar& calendar,
                                   std::string_view fileName, const std::vector<size_t>& indexes,
                                   const std::vector<IcsWrittenDates>& written,
                                   const std::shared_ptr<IcsFileBudget>& budget, Instant start,
                                   Instant end, std::vector<std::uint64_t>& places) {
  return readDocument(text, calendar, fileName, &indexes, &written, budget, start, end, places);
}

void freeComponent(icalcomponent* component) {
  ical().icalcomponent_free(component);
}

const Event& occurrenceEvent(IcsSeries& series, const IcsInstance& instance) {
  series.event.startDate = instance.start;
  series.event.endDate = instance.end;
  series.event.occurrenceDate = series.recurrenceId.value_or(instance.original);
  return series.event;
}
