// The in-memory calendar store behind store.h that the unit tests control.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "store.h"

// How the fake answers an access request.
enum class AccessAnswer {
  duringStart,  // the completion runs before requestStoreAccess returns
  otherThread,  // a thread runs it a little later
  never,        // it never runs
  kept,         // it is kept in `pendingCompletion` for the test to run
};

// An event together with the identifier of the calendar it belongs to.
struct FakeEvent {
  std::string calendarIdentifier;
  Event event;
};

struct FakeStore {
  long status = 3;
  bool macOS14 = true;
  std::vector<Calendar> calendars;
  std::vector<FakeEvent> events;  // in the store's order

  AccessAnswer accessAnswer = AccessAnswer::duringStart;
  bool grantedFlag = true;                // what the completion reports
  std::optional<long> statusAfterAnswer;  // the status once the completion has run
  std::function<void(bool)> pendingCompletion;
  std::thread answeringThread;

  // What the code under test asked for.
  int storesOpened = 0;
  int calendarQueries = 0;
  int searches = 0;
  int accessRequests = 0;
  int eventsExamined = 0;  // events handed to the search's callback
  std::vector<std::string> searchedCalendars;
};

// The one fake store of the test process.
FakeStore& fakeStore();

// Joins a thread the fake started and empties the store.
void resetFakeStore();
