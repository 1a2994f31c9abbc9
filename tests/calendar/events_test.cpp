/*
 * Checks event listing and the "events" command against an in-process fake store. Each test fills
 * the store, calls the code directly and compares the JSON, and several also read the store's
 * counters to prove which queries were or were not made. The request helper goes through the whole
 * command, access and range checks included, while listEvents is called with instants that are
 * already parsed.
 */
#include "events.h"

#include <gtest/gtest.h>

#include "fake_store.h"
#include "instant_text.h"

namespace {

using namespace std::chrono_literals;

// Dereferenced while statics are initialised, so these texts must parse. The range is exactly
// seven days, and the default event starts nine hours into it.
const Instant rangeStart = *parseDate("2024-03-04T00:00:00Z");
const Instant rangeEnd = *parseDate("2024-03-11T00:00:00Z");
const Instant monday = *parseDate("2024-03-04T09:00:00Z");

// The fake store is shared by the whole process, so it is reset on both sides of a test: counters
// start at zero and no events leak into the next one.
class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetFakeStore();
    // The second title is only whitespace, which lets ShapesEntries see the substitute title
    // "Calendar".
    fakeStore().calendars = {{"home", "Home", "Local"}, {"work", " \r\n", "Office"}};
  }
  void TearDown() override { resetFakeStore(); }

  // A busy, confirmed event of one hour in calendar "home", `hours` after Monday 09:00.
  static Event busyEvent(const std::string& id, int hours = 0) {
    // Availability and the all-day flag keep their defaults, which the tests expect to come out as
    // "busy" and false.
    Event event;
    event.status = 1;
    event.startDate = monday + std::chrono::hours{hours};
    event.endDate = *event.startDate + 1h;
    event.eventIdentifier = id;
    event.calendarItemIdentifier = "item-" + id;
    event.title = "Event " + id;
    return event;
  }

  static void add(const Event& event, const std::string& calendar = "home") {
    fakeStore().events.push_back({calendar, event});
  }

  static Json request(const char* start, const char* end, std::vector<std::string> ids) {
    // A null pointer becomes a missing field, while "" stays a present but unreadable one;
    // building a string from null would be undefined.
    return eventsCommand(Request{"events", start ? std::optional<std::string>(start) : std::nullopt,
                                 end ? std::optional<std::string>(end) : std::nullopt, ids});
  }
};

// "free" for 1, "tentative" for 2, "busy" for everything else.
TEST_F(EventsTest, AvailabilityNames) {
  EXPECT_EQ(availabilityName(1), "free");
  EXPECT_EQ(availabilityName(2), "tentative");
  for (long value : {-1L, 0L, 3L, 4L, 100L}) EXPECT_EQ(availabilityName(value), "busy");
}

// The key is the first 260 characters of the identifier, "|", and the occurrence instant.
TEST_F(EventsTest, OccurrenceKeyCutsTheIdentifierByCharacters) {
  EXPECT_EQ(occurrenceKey("abc", monday), "abc|2024-03-04T09:00:00.000Z");
  std::string flags;
  // One flag is a single visible character made of two code points, 8 bytes in all. Keeping 260
  // flags therefore means 2080 bytes; a cut by code points would keep 130 flags, and a cut by
  // bytes would split one.
  for (int i = 0; i < 261; ++i) flags += "\U0001F1E9\U0001F1EA";
  std::string key = occurrenceKey(flags, monday);
  EXPECT_EQ(key, flags.substr(0, 260 * 8) + "|2024-03-04T09:00:00.000Z");
}

// An entry carries every key; "end" only when there is an end; titles are clipped.
TEST_F(EventsTest, ShapesEntries) {
  Event full = busyEvent("e1");
  full.title = "Team\nmeeting";
  full.availability = 2;
  full.isAllDay = true;
  add(full, "work");
  // Without an event identifier the key falls back to the item identifier. Its instant is the
  // occurrence date, a day before Monday 09:00, while "start" still shows the real start at 10:00.
  Event open = busyEvent("e2", 1);
  open.endDate.reset();
  open.eventIdentifier.reset();
  open.title.reset();
  open.occurrenceDate = monday - 24h;
  add(open);
  Event longTitle = busyEvent("e3", 2);
  longTitle.title = std::string(141, 'x');
  add(longTitle);
  Json events = listEvents(rangeStart, rangeEnd, {"work", "home"});
  // Ends the test on a wrong count, because the checks below index into the array.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], Json::object({{"id", "e1|2024-03-04T09:00:00.000Z"},
                                     {"calendarId", "work"},
                                     {"calendarTitle", "Calendar"},
                                     {"title", "Team meeting"},
                                     {"start", "2024-03-04T09:00:00.000Z"},
                                     {"end", "2024-03-04T10:00:00.000Z"},
                                     {"allDay", true},
                                     {"availability", "tentative"}}));
  EXPECT_EQ(events[1], Json::object({{"id", "item-e2|2024-03-03T09:00:00.000Z"},
                                     {"calendarId", "home"},
                                     {"calendarTitle", "Home"},
                                     {"title", ""},
                                     {"start", "2024-03-04T10:00:00.000Z"},
                                     {"allDay", false},
                                     {"availability", "busy"}}));
  EXPECT_EQ(events[2]["title"], std::string(140, 'x'));
}

// Cancelled, free, start-less and identifier-less events are left out, in the store's order.
TEST_F(EventsTest, WalkLeavesOutWhatIsNotBusy) {
  Event cancelled = busyEvent("cancelled");
  cancelled.status = 3;
  Event free = busyEvent("free");
  free.availability = 1;
  Event noStart = busyEvent("nostart");
  noStart.startDate.reset();
  Event noId = busyEvent("");
  noId.calendarItemIdentifier = "item";  // an empty event identifier is still the identifier
  // Here the identifier is absent rather than empty, so the fallback is consulted, and it is empty
  // too.
  Event noIds = busyEvent("x");
  noIds.eventIdentifier.reset();
  noIds.calendarItemIdentifier.clear();
  for (const Event& e : {busyEvent("b", 5), cancelled, free, noStart, noId, noIds, busyEvent("a")})
    add(e);
  for (long availability : {-1L, 0L, 3L}) {
    Event e = busyEvent("busy" + std::to_string(availability));
    e.availability = availability;
    // Gives statuses 0 and 2 one kept event or more; with status 1 from busyEvent, this shows that
    // of 0 to 3 only 3 drops an event.
    e.status = availability == 3 ? 2 : 0;
    add(e);
  }
  Json events = listEvents(rangeStart, rangeEnd, {"home"});
  std::vector<std::string> ids;
  for (const Json& e : events)
    ids.push_back(e["id"].get<std::string>().substr(0, e["id"].get<std::string>().find('|')));
  // "b" starts at 14:00 and "a" at 09:00, yet "b" stays first: entries are not sorted by start.
  EXPECT_EQ(ids, (std::vector<std::string>{"b", "a", "busy-1", "busy0", "busy3"}));
}

// At most 400 entries: skipped events do not count, and the walk stops at the 400th entry.
TEST_F(EventsTest, StopsAtFourHundredEntries) {
  for (int i = 0; i < 10; ++i) {
    Event free = busyEvent("free" + std::to_string(i));
    free.availability = 1;
    add(free);
  }
  for (int i = 0; i < 450; ++i) add(busyEvent(std::to_string(i)));
  Json events = listEvents(rangeStart, rangeEnd, {"home"});
  ASSERT_EQ(events.size(), 400u);
  EXPECT_EQ(events[399]["id"], "399|2024-03-04T09:00:00.000Z");
  // Ten free events are examined and skipped, then 400 are kept; the last 50 are never looked at.
  EXPECT_EQ(fakeStore().eventsExamined, 410);
}

// Wanted identifiers count once; unknown ones are ignored; none or no match asks nothing.
TEST_F(EventsTest, KeepsOnlyWantedCalendars) {
  add(busyEvent("h"));
  add(busyEvent("w"), "work");
  Json events = listEvents(rangeStart, rangeEnd, {"home", "home", "nope"});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(fakeStore().searchedCalendars, (std::vector<std::string>{"home"}));

  // Clears the counters, so the counts below belong to the next two calls: an empty list returns
  // before the calendars are queried, unknown identifiers cost one query but no search.
  resetFakeStore();
  EXPECT_EQ(listEvents(rangeStart, rangeEnd, {}), Json::array());
  EXPECT_EQ(fakeStore().calendarQueries, 0);
  EXPECT_EQ(listEvents(rangeStart, rangeEnd, {"nope", ""}), Json::array());
  EXPECT_EQ(fakeStore().calendarQueries, 1);
  EXPECT_EQ(fakeStore().searches, 0);
}

// Access lost after the handler's check gives the success answer with no events.
TEST_F(EventsTest, ListsNothingWithoutFullAccess) {
  add(busyEvent("h"));
  // Calls listEvents directly, so its own access check is tested apart from the command's.
  fakeStore().status = 4;
  EXPECT_EQ(listEvents(rangeStart, rangeEnd, {"home"}), Json::array());
  EXPECT_EQ(fakeStore().calendarQueries, 0);
}

struct RangeCase {
  const char* start;
  const char* end;
};

// A range that is missing, unreadable, empty or backwards gets the range message.
TEST_F(EventsTest, RefusesUnusableRanges) {
  // The sixth row is the same instant written with two offsets, 01:00+01:00 and 00:00Z: the end
  // must be strictly later than the start.
  const RangeCase cases[] = {
      {nullptr, "2024-03-11T00:00:00Z"},
      {"2024-03-04T00:00:00Z", nullptr},
      {"", "2024-03-11T00:00:00Z"},
      {"2024-03-04T00:00:00Z", "tomorrow"},
      {"2024-03-04", "2024-03-11T00:00:00Z"},
      {"2024-03-04T01:00:00+01:00", "2024-03-04T00:00:00Z"},
      {"2024-03-11T00:00:00Z", "2024-03-04T00:00:00Z"},
  };
  for (const RangeCase& c : cases) {
    // Comparing the written text also fixes the order of the keys.
    EXPECT_EQ(writeJSON(request(c.start, c.end, {"home"})),
              R"({"ok":false,"authorization":"full","calendars":[],"events":[],)"
              R"("error":"Choose a date the diary can show."})");
  }
}

// Without full access the answer says so, whatever the range.
TEST_F(EventsTest, RefusesWithoutFullAccessBeforeLookingAtTheRange) {
  for (long status : {0L, 1L, 2L, 4L}) {
    fakeStore().status = status;
    // Both ends are unusable, so a range check made first would give the other message.
    Json answer = request(nullptr, "junk", {"home"});
    EXPECT_EQ(answer["error"], "Apple Calendar is not allowed yet.");
    // The empty name fills index 3, full access, which the loop leaves out; each status can then
    // index the list directly.
    EXPECT_EQ(answer["authorization"],
              (std::vector<std::string>{"notDetermined", "restricted", "denied", "",
                                        "writeOnly"}[static_cast<std::size_t>(status)]));
    EXPECT_EQ(answer["ok"], false);
    EXPECT_EQ(answer.size(), 5u);
  }
  EXPECT_EQ(fakeStore().calendarQueries, 0);
}

// Success: "ok" true, "full", no "error", empty "calendars", the entries as "events".
TEST_F(EventsTest, AnswersWithTheEntries) {
  add(busyEvent("h"));
  Json answer = request("2024-03-04T00:00:00Z", "2024-03-11T00:00:00Z", {"home"});
  EXPECT_EQ(answer.size(), 4u);
  EXPECT_EQ(answer["ok"], true);
  EXPECT_EQ(answer["authorization"], "full");
  EXPECT_EQ(answer["calendars"], Json::array());
  EXPECT_EQ(answer["events"].size(), 1u);
  // A valid range with no identifiers is still a success, not an error.
  EXPECT_EQ(request("2024-03-04T00:00:00Z", "2024-03-11T00:00:00Z", {})["events"], Json::array());
}

}  // namespace
