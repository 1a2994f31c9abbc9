// Reading the VEVENTs of one file into series: what libical parses, turned into instants.
#include <algorithm>
#include <map>

#include "ical_linux.h"
#include "ics_lines_linux.h"
#include "ics_linux.h"
#include "ics_parts_linux.h"
#include "ics_properties_linux.h"
#include "ics_scan_linux.h"
#include "ics_text_linux.h"
#include "ics_time_linux.h"

namespace {

using std::chrono::milliseconds;

// A DURATION's calendar days (weeks included; bounded to ten thousand years), which keep the
// wall clock, and the exact rest.
int durationDays(const icaldurationtype& d) {
  return static_cast<int>(std::min(d.weeks * 7 + d.days, 3660000u));
}

milliseconds durationExact(const icaldurationtype& d) {
  return std::chrono::hours(d.hours) + std::chrono::minutes(d.minutes) +
         std::chrono::seconds(d.seconds);
}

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

void readDates(IcsSeries& series, icalcomponent* event, icalcomponent* calendar) {
  for (icalproperty* p = ical().icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
       p = ical().icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
    // Once the file's work is spent the series gives nothing: the rest need not be read.
    if (spentUp(*series.budget)) break;
    icaldatetimeperiodtype value = ical().icalproperty_get_rdate(p);
    bool period = ical().icaltime_is_null_time(value.time);
    icaltimetype when = zonedTime(p, period ? value.period.start : value.time, calendar);
    // Its instant, its wall time in the series' zone, and the end of a period.
    series.budget->spent += (period ? 3 : 2) * timeWork(when);
    auto at = instantOf(when);
    if (!at) continue;
    WallSeconds wall = when.is_date ? wallSecondsOf(when) : wallSecondsAt(*at, series.zone);
    IcsInstance instance{*at, *at, wall, true};
    if (period && !ical().icaltime_is_null_time(value.period.end)) {
      auto end = instantOf(zonedTime(p, value.period.end, calendar));
      instance.end = std::max(*at, end.value_or(*at));
    } else if (period && !value.period.duration.is_neg) {
      icaldurationtype d = value.period.duration;
      instance.end = endAfter(*at, wall, series.zone, false, durationDays(d), durationExact(d));
    } else if (!period) {
      instance.fixedEnd = false;  // the walk gives it the series' length
    }
    series.dates.push_back(instance);
  }
  std::stable_sort(series.dates.begin(), series.dates.end(),
                   [](const IcsInstance& a, const IcsInstance& b) { return a.start < b.start; });
}

void exclude(IcsSeries& series, icaltimetype when) {
  if (when.is_date != series.allDay) {
    series.excludedDays.push_back(wallDay(when));
    return;
  }
  series.budget->spent += timeWork(when);
  if (auto at = instantOf(when)) series.excluded.push_back(*at);
}

// Where the instants of the EXDATEs read before libical are needed. A timed series of DTSTART
// and rules, read for [from, to), passes over its instances before the range at the same cost
// whether they are excluded or not, and walks its rules no farther than two days after it: only
// an EXDATE that could name DTSTART or an instance from the range's start (less the length) to
// that walk's end changes anything. An EXDATE's wall time lies at most its zone's reach from its
// instant, so one farther away needs no conversion.
struct ExclusionRange {
  bool all = true;  // every EXDATE is needed
  WallSeconds from = 0, to = 0, start = 0;
};

ExclusionRange exclusionRange(const IcsSeries& series, bool wholeWalk, Instant from, Instant to) {
  ExclusionRange range;
  auto reach = zoneReach(series.zone);
  range.all =
      wholeWalk || series.allDay || series.lengthDays != 0 || series.dates.size() != 1 || !reach;
  if (range.all) return range;
  range.from = scanSecondsOf(from - series.length, false) - 2 * wallDaySeconds;
  range.to = scanSecondsOf(to, false) + 4 * wallDaySeconds + 2 * *reach;
  range.start = scanSecondsOf(series.dates.front().start, false);
  return range;
}

bool outside(const ExclusionRange& range, WallSeconds wall, std::int64_t reach) {
  bool nearStart =
      wall + reach + wallDaySeconds >= range.start && wall - reach - wallDaySeconds <= range.start;
  return !nearStart && (wall + reach < range.from || wall - reach > range.to);
}

// The EXDATEs read before libical that the range needs.
void readWrittenExclusions(IcsSeries& series, const IcsWrittenDates& written,
                           icalcomponent* calendar, const ExclusionRange& range) {
  std::vector<std::optional<std::int64_t>> reaches(written.tzids.size());
  std::vector<bool> reached(written.tzids.size(), false);
  std::vector<icaltimezone*> zones = writtenZones(written, calendar);
  for (const IcsWrittenTime& time : written.exdates) {
    if (spentUp(*series.budget)) break;
    icaltimetype when = writtenTime(time, zones);
    if (!range.all && !when.is_date) {
      std::optional<std::int64_t> reach;
      if (time.utc) {
        reach = 0;
      } else if (!reached[time.tzid]) {
        reached[time.tzid] = true;
        reach = reaches[time.tzid] = zoneReach(const_cast<icaltimezone*>(when.zone));
      } else {
        reach = reaches[time.tzid];
      }
      WallSeconds wall = wallSecondsOf(when);
      if (reach && wall != wallUnknown && outside(range, wall, *reach)) continue;
    }
    exclude(series, when);
  }
}

// The EXDATEs that libical read and those read before it (`written`, may be null), in order
// for the walk's binary search.
void readExclusions(IcsSeries& series, icalcomponent* event, const IcsWrittenDates* written,
                    icalcomponent* calendar, const ExclusionRange& range) {
  for (icalproperty* p = ical().icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
       p = ical().icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
    if (spentUp(*series.budget)) break;
    exclude(series, exdateTime(p, calendar));
  }
  if (written) readWrittenExclusions(series, *written, calendar, range);
  std::sort(series.excluded.begin(), series.excluded.end());
  std::sort(series.excludedDays.begin(), series.excludedDays.end());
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
  readDates(series, event, calendar);
  readExclusions(series, event, written, calendar, exclusionRange(series, wholeWalk, from, to));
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
