/*
 * Answers the calls of store.h from one process-wide FakeStore: tests fill it, run the code under
 * test, then read the counts that the calls left. An access answer may come from another thread,
 * which resetFakeStore joins before it clears the state.
 */
#include "fake_store.h"

#include <chrono>

FakeStore& fakeStore() {
  static FakeStore store;
  return store;
}

void resetFakeStore() {
  // Assigning over a joinable std::thread would end the process, and the thread may still write to
  // the store.
  if (fakeStore().answeringThread.joinable()) fakeStore().answeringThread.join();
  fakeStore() = FakeStore();
}

long authorizationStatus() {
  return fakeStore().status;
}

bool systemIsMacOS14OrLater() {
  return fakeStore().macOS14;
}

void openStore() {
  ++fakeStore().storesOpened;
}

std::vector<Calendar> storeCalendars() {
  ++fakeStore().calendarQueries;
  return fakeStore().calendars;
}

void searchEvents(Instant start, Instant end, const std::vector<Calendar>& calendars,
                  const std::function<bool(const Event&)>& take) {
  FakeStore& store = fakeStore();
  ++store.searches;
  for (const Calendar& calendar : calendars)
    store.searchedCalendars.push_back(calendar.calendarIdentifier);
  for (const FakeEvent& stored : store.events) {
    const Calendar* owner = nullptr;
    for (const Calendar& calendar : calendars) {
      if (calendar.calendarIdentifier == stored.calendarIdentifier) owner = &calendar;
    }
    if (!owner) continue;
    // Events without dates are handed over whatever the range; dated ones must overlap it.
    if (stored.event.startDate && stored.event.endDate &&
        (*stored.event.endDate <= start || *stored.event.startDate >= end))
      continue;
    Event event = stored.event;
    // Points into the caller's list, so a kept copy of the event must not outlive that list.
    event.calendar = owner;
    ++store.eventsExamined;
    if (!take(event)) return;
  }
}

void requestStoreAccess(std::function<void(bool granted)> completion) {
  FakeStore& store = fakeStore();
  ++store.accessRequests;
  // Flag and status are copied when access is asked for, so later changes to the store do not
  // alter this answer. The status is set first, so that the completion sees it.
  auto answer = [completion, granted = store.grantedFlag, after = store.statusAfterAnswer] {
    if (after) fakeStore().status = *after;
    completion(granted);
  };
  switch (store.accessAnswer) {
    case AccessAnswer::duringStart:
      answer();
      break;
    case AccessAnswer::otherThread:
      store.answeringThread = std::thread([answer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        answer();
      });
      break;
    case AccessAnswer::never:
      break;
    case AccessAnswer::kept:
      // The bare completion is kept, so running it does not apply statusAfterAnswer.
      store.pendingCompletion = completion;
      break;
  }
}

void runLoopSlice(std::chrono::milliseconds limit) {
  // The tests' slices are short; a real run loop would serve queued work here.
  std::this_thread::sleep_for(std::min(limit, std::chrono::milliseconds(1)));
}
