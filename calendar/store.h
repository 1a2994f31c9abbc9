// The calendar store: the platform operations that the calendar reader calls. Read only.
// One implementation per platform (store_linux.cpp, store_macos.mm) and a fake for the tests.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "instant.h"

// One event calendar of the store.
struct Calendar {
  std::string calendarIdentifier;
  std::string title;        // empty when the store has none
  std::string sourceTitle;  // the title of the account that holds it; empty when it has none
};

// One occurrence of an event, as the store gives it.
struct Event {
  long status = 0;        // 0 none, 1 confirmed, 2 tentative, 3 cancelled
  long availability = 0;  // -1 not supported, 0 busy, 1 free, 2 tentative, 3 unavailable
  bool isAllDay = false;
  std::optional<Instant> startDate;
  std::optional<Instant> endDate;
  std::optional<Instant> occurrenceDate;
  std::optional<std::string> eventIdentifier;
  std::string calendarItemIdentifier;
  std::optional<std::string> title;
  const Calendar* calendar = nullptr;  // one of the calendars handed to searchEvents
};

// The store's authorization status for events, read afresh on every call: 0 not determined,
// 1 restricted, 2 denied, 3 full access, 4 write only.
long authorizationStatus();

// Whether the running system names the status values the macOS 14 way (write-only access).
bool systemIsMacOS14OrLater();

// Creates the process's one store connection. Called once, before any operation below.
void openStore();

// The store's event calendars, in the store's order; empty when there are none.
std::vector<Calendar> storeCalendars();

// Hands every occurrence that overlaps [start, end) in the given calendars to `take`, in the
// store's order (by start), until `take` returns false. `end` is later than `start`.
void searchEvents(Instant start, Instant end, const std::vector<Calendar>& calendars,
                  const std::function<bool(const Event&)>& take);

// Asks for read access to events. `completion` runs at most once, on any thread, with whether
// access was granted; it may run before this returns.
void requestStoreAccess(std::function<void(bool granted)> completion);

// Serves the work queued for the calling thread for at most `limit`; may return sooner.
void runLoopSlice(std::chrono::milliseconds limit);
