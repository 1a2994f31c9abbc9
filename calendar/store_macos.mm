// The calendar store on macOS: EventKit. One EKEventStore per process, created by openStore and
// never released; the authorization status is EventKit's class-level query, asked afresh at
// every call. Objects cross into the portable logic only as the plain values of store.h.
#import <EventKit/EventKit.h>
#import <Foundation/Foundation.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "store.h"

namespace {

// The process's one store connection.
EKEventStore* store = nil;

// EventKit's event search keeps only the first four years of a longer range and drops the rest
// without a word. Longer ranges are searched in spans of 1459 days, a day short of the shortest
// four calendar years, each but the last searched one millisecond past its end (see
// searchEvents).
constexpr std::chrono::milliseconds searchSpanLength = std::chrono::days{1459};
constexpr std::chrono::milliseconds spanReach{1};

// The calendars handed to searchEvents, by identifier.
using CalendarIndex = std::unordered_map<std::string, const Calendar*>;
// An occurrence as the callers tell occurrences apart: identifier and occurrence instant.
using OccurrenceKey = std::pair<std::string, Instant>;

// The UTF-8 bytes of `text`, all of them (a NUL inside stays); empty for an absent text.
std::string utf8(NSString* text) {
  NSData* bytes = [text dataUsingEncoding:NSUTF8StringEncoding allowLossyConversion:YES];
  if (bytes == nil || bytes.length == 0) return {};
  return std::string(static_cast<const char*>(bytes.bytes), bytes.length);
}

std::optional<std::string> optionalUTF8(NSString* text) {
  if (text == nil) return std::nullopt;
  return utf8(text);
}

// The instant of `date` in whole milliseconds, rounded down; none when absent or beyond what
// 64 bits of milliseconds hold.
std::optional<Instant> instantOf(NSDate* date) {
  if (date == nil) return std::nullopt;
  double ms = std::floor(date.timeIntervalSince1970 * 1000.0);
  if (!(ms > -9.2e18 && ms < 9.2e18)) return std::nullopt;
  return Instant{std::chrono::milliseconds{static_cast<std::chrono::milliseconds::rep>(ms)}};
}

NSDate* dateOf(Instant instant) {
  double seconds = std::chrono::duration<double>(instant.time_since_epoch()).count();
  return [NSDate dateWithTimeIntervalSince1970:seconds];
}

Calendar calendarOf(EKCalendar* calendar) {
  // A calendar without a source reads as one whose source has no title.
  return {utf8(calendar.calendarIdentifier), utf8(calendar.title), utf8(calendar.source.title)};
}

Event eventOf(EKEvent* found, const CalendarIndex& calendars) {
  Event event;
  event.status = static_cast<long>(found.status);
  event.availability = static_cast<long>(found.availability);
  event.isAllDay = found.allDay;
  event.startDate = instantOf(found.startDate);
  event.endDate = instantOf(found.endDate);
  event.occurrenceDate = instantOf(found.occurrenceDate);
  event.eventIdentifier = optionalUTF8(found.eventIdentifier);
  event.calendarItemIdentifier = utf8(found.calendarItemIdentifier);
  event.title = optionalUTF8(found.title);
  auto calendar = calendars.find(utf8(found.calendar.calendarIdentifier));
  event.calendar = calendar == calendars.end() ? nullptr : calendar->second;
  return event;
}

std::optional<OccurrenceKey> occurrenceKeyOf(const Event& event) {
  std::optional<Instant> at = event.occurrenceDate ? event.occurrenceDate : event.startDate;
  if (!at) return std::nullopt;
  return OccurrenceKey{event.eventIdentifier.value_or(event.calendarItemIdentifier), *at};
}

// One search of a range split into spans.
struct SpanSearch {
  NSArray<EKCalendar*>* calendars;
  const CalendarIndex& index;
  const std::function<bool(const Event&)>& take;
  Instant start;
  Instant end;
  // Occurrences that the previous span handed on at or after its end, with how often.
  std::map<OccurrenceKey, int> handedAtBound;
};

// Whether the span starting at `from` leaves `event` to an earlier span (see searchEvents).
bool earlierSpanHandedOn(SpanSearch& search, Instant from, const Event& event,
                         const std::optional<OccurrenceKey>& key) {
  if (from == search.start) return false;
  if (!event.startDate || *event.startDate < from) return true;
  auto seen = key ? search.handedAtBound.find(*key) : search.handedAtBound.end();
  if (seen == search.handedAtBound.end() || seen->second == 0) return false;
  --seen->second;
  return true;
}

// Searches the span [from, to) and hands on what is its own. False once `take` asked to stop.
bool searchSpan(SpanSearch& search, Instant from, Instant to) {
  std::map<OccurrenceKey, int> reachingOn;
  @autoreleasepool {
    Instant reach = to == search.end ? to : to + spanReach;
    NSPredicate* query = [store predicateForEventsWithStartDate:dateOf(from)
                                                        endDate:dateOf(reach)
                                                      calendars:search.calendars];
    for (EKEvent* found in [store eventsMatchingPredicate:query]) {
      Event event = eventOf(found, search.index);
      std::optional<OccurrenceKey> key = occurrenceKeyOf(event);
      if (earlierSpanHandedOn(search, from, event, key)) continue;
      if (key && event.startDate && *event.startDate >= to) ++reachingOn[*key];
      if (!search.take(event)) return false;
    }
  }
  search.handedAtBound = std::move(reachingOn);
  return true;
}

}  // namespace

long authorizationStatus() {
  return static_cast<long>([EKEventStore authorizationStatusForEntityType:EKEntityTypeEvent]);
}

bool systemIsMacOS14OrLater() {
  NSOperatingSystemVersion sonoma = {14, 0, 0};
  return [NSProcessInfo.processInfo isOperatingSystemAtLeastVersion:sonoma];
}

void openStore() {
  if (store == nil) store = [[EKEventStore alloc] init];
}

std::vector<Calendar> storeCalendars() {
  std::vector<Calendar> calendars;
  @autoreleasepool {
    for (EKCalendar* calendar in [store calendarsForEntityType:EKEntityTypeEvent])
      calendars.push_back(calendarOf(calendar));
  }
  return calendars;
}

// A range longer than one span is searched span by span, in order, and each occurrence is handed
// on once, by the first span that gives it:
// - An occurrence that overlaps two spans comes back from both searches. One that starts before
//   a span's start overlapped the span before as well, whatever EventKit does at the bounds, so
//   a span after the first drops it.
// - A span's search reaches one millisecond past its end, so that an occurrence of no length
//   lying exactly on the bound between two spans is found by one of them even if EventKit
//   counts neither bound in. What a span hands on that starts at or after its end may come back
//   from the next span, and the next span leaves it out once for every time it was handed on,
//   told apart by identifier and occurrence instant.
// Nothing else is dropped, and a range of one span is searched and handed on exactly as EventKit
// gives it.
void searchEvents(Instant start, Instant end, const std::vector<Calendar>& calendars,
                  const std::function<bool(const Event&)>& take) {
  @autoreleasepool {
    CalendarIndex index;
    for (const Calendar& calendar : calendars)
      index.emplace(calendar.calendarIdentifier, &calendar);
    NSMutableArray<EKCalendar*>* wanted = [NSMutableArray array];
    for (EKCalendar* calendar in [store calendarsForEntityType:EKEntityTypeEvent]) {
      if (index.count(utf8(calendar.calendarIdentifier))) [wanted addObject:calendar];
    }
    // EventKit reads an empty calendar list as every calendar.
    if (wanted.count == 0) return;
    SpanSearch search{wanted, index, take, start, end, {}};
    for (Instant from = start; from < end;) {
      Instant to = end - from > searchSpanLength ? from + searchSpanLength : end;
      if (!searchSpan(search, from, to)) return;
      from = to;
    }
  }
}

void requestStoreAccess(std::function<void(bool granted)> completion) {
  // EventKit may answer on any thread; the answer carries the flag alone, never the error.
  EKEventStoreRequestAccessCompletionHandler answer = ^(BOOL granted, NSError*) {
    completion(granted != NO);
  };
  if (@available(macOS 14.0, *)) {
    [store requestFullAccessToEventsWithCompletion:answer];
  } else {
    [store requestAccessToEntityType:EKEntityTypeEvent completion:answer];
  }
}

void runLoopSlice(std::chrono::milliseconds limit) {
  @autoreleasepool {
    // On the main thread the default mode always has the main queue to serve, so the run loop
    // waits out the limit instead of returning at once.
    NSDate* until =
        [NSDate dateWithTimeIntervalSinceNow:std::chrono::duration<double>(limit).count()];
    [NSRunLoop.currentRunLoop runMode:NSDefaultRunLoopMode beforeDate:until];
  }
}
