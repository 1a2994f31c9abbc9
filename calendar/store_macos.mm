// The calendar store on macOS: EventKit. One EKEventStore per process, created by openStore and
// never released; the authorization status is EventKit's class-level query, asked afresh at
// every call. Objects cross into the portable logic only as the plain values of store.h.
#import <EventKit/EventKit.h>
#import <Foundation/Foundation.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "search_spans.h"
#include "store.h"

namespace {

// The process's one store connection.
EKEventStore* store = nil;

// EventKit's event search keeps only the first four years of a longer range and drops the rest
// without a word. Longer ranges are searched in spans of 1459 days (search_spans.h), a day short
// of the shortest four calendar years.
constexpr std::chrono::milliseconds searchSpanLength = std::chrono::days{1459};

// The calendars handed to searchEvents, by identifier.
using CalendarIndex = std::unordered_map<std::string, const Calendar*>;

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
    auto query = [&](Instant from, Instant reach, const TakeEvent& hand) {
      @autoreleasepool {
        NSPredicate* predicate = [store predicateForEventsWithStartDate:dateOf(from)
                                                                endDate:dateOf(reach)
                                                              calendars:wanted];
        for (EKEvent* found in [store eventsMatchingPredicate:predicate]) {
          if (!hand(eventOf(found, index))) return false;
        }
      }
      return true;
    };
    searchInSpans(start, end, searchSpanLength, query, take);
  }
}

void requestStoreAccess(std::function<void(bool granted)> completion) {
  // EventKit may answer on any thread; the answer carries the flag alone, never the error.
  EKEventStoreRequestAccessCompletionHandler answer = ^(BOOL granted, NSError*) {
    completion(granted != NO);
  };
#ifndef TREMONA_ACCESS_BEFORE_MACOS14
  if (@available(macOS 14.0, *)) {
    [store requestFullAccessToEventsWithCompletion:answer];
    return;
  }
#endif
  // macOS 12 and 13, and a test build (TREMONA_ACCESS_BEFORE_MACOS14) that takes this way on
  // a newer system to try it there.
  [store requestAccessToEntityType:EKEntityTypeEvent completion:answer];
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
