// The .ics event store over fixture calendars written as calendar programs write them.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ics_test_support.h"

using namespace icstest;

namespace {

const Calendar work{"work", "Work", "Files"};
const Calendar home{"home", "Home", "Files"};

std::vector<CalendarFolder> fixtureFolders() {
  std::string root = ICS_DATA_DIR "/calendars/";
  return {{&work, root + "work"}, {&home, root + "home"}};
}

class IcsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { useTestZone(); }
};

// Every kind of event of one week comes once per occurrence, by start, ties in file order;
// hidden, temporary and non-.ics files add nothing.
TEST_F(IcsStoreTest, WeekInStartOrderWithAllFields) {
  std::vector<std::string> expected = {
      "Quarterly review | 2024-06-10T13:00:00Z | 2024-06-10T14:30:00Z | 2024-06-10T13:00:00Z | 0 2",
      "Piano lesson | 2024-06-10T22:00:00Z | 2024-06-10T23:00:00Z | 2024-06-10T22:00:00Z | 0 0",
      "Call the bank | 2024-06-11T09:00:00Z | 2024-06-11T09:00:00Z | 2024-06-11T09:00:00Z | 2 0",
      "Lunch with Sam | 2024-06-11T11:00:00Z | 2024-06-11T12:00:00Z | 2024-06-11T11:00:00Z | 3 0",
      "Dentist | 2024-06-11T14:00:00Z | 2024-06-11T14:45:00Z | 2024-06-11T14:00:00Z | 1 0",
      "Piano lesson (early) | 2024-06-11T20:00:00Z | 2024-06-11T21:00:00Z | 2024-06-11T22:00:00Z | "
      "0 0",
      "Team offsite | 2024-06-12T04:00:00Z | 2024-06-15T04:00:00Z | 2024-06-12T04:00:00Z | 0 0 "
      "all-day",
      "Moved choir rehearsal | 2024-06-12T13:30:00Z | 2024-06-12T14:00:00Z | 2024-06-12T13:00:00Z "
      "| 0 0",
      "Piano lesson | 2024-06-12T22:00:00Z | 2024-06-12T23:00:00Z | 2024-06-12T22:00:00Z | 0 0",
      "Yoga | 2024-06-12T22:00:00Z | 2024-06-12T23:00:00Z | 2024-06-12T22:00:00Z | 0 0",
      "Day off | 2024-06-13T04:00:00Z | 2024-06-14T04:00:00Z | 2024-06-13T04:00:00Z | 0 1 all-day",
      "Piano lesson | 2024-06-13T22:00:00Z | 2024-06-13T23:00:00Z | 2024-06-13T22:00:00Z | 0 0",
      "Ends before it starts | 2024-06-14T10:00:00Z | 2024-06-14T10:00:00Z | 2024-06-14T10:00:00Z "
      "| 0 0",
      "Out of office | 2024-06-14T12:00:00Z | 2024-06-14T13:00:00Z | 2024-06-14T12:00:00Z | 0 3",
      "Focus time | 2024-06-14T15:00:00Z | 2024-06-14T16:00:00Z | 2024-06-14T15:00:00Z | 0 1",
      "Piano lesson | 2024-06-14T22:00:00Z | 2024-06-14T23:00:00Z | 2024-06-14T22:00:00Z | 0 0",
      "Alex's birthday | 2024-06-15T04:00:00Z | 2024-06-16T04:00:00Z | 2024-06-15T04:00:00Z | 0 1 "
      "all-day",
  };
  auto events = collect(at("2024-06-10T00:00:00"), at("2024-06-17T00:00:00"), fixtureFolders());
  EXPECT_EQ(rows(events), expected);
  for (const Event& e : events)
    EXPECT_EQ(e.calendar,
              e.title == "Quarterly review" || e.title == "Team offsite" ? &work : &home);
}

// A weekly series in a VTIMEZONE keeps its wall time across the change to summer time; an
// EXDATE removes its instance, a moved override replaces its instance and keeps the original
// start as occurrence date, a cancelled override stays in the list with status 3.
TEST_F(IcsStoreTest, SeriesWithExceptionsAndOverrides) {
  std::vector<std::string> expected = {
      "Team standup | 2024-03-04T08:30:00Z | 2024-03-04T08:45:00Z | 2024-03-04T08:30:00Z | 0 0",
      "Team standup | 2024-03-06T08:30:00Z | 2024-03-06T08:45:00Z | 2024-03-06T08:30:00Z | 0 0",
      "Team standup | 2024-03-11T08:30:00Z | 2024-03-11T08:45:00Z | 2024-03-11T08:30:00Z | 0 0",
      "Team standup (moved) | 2024-03-13T13:00:00Z | 2024-03-13T13:15:00Z | 2024-03-13T08:30:00Z | "
      "0 0",
      "Team standup | 2024-03-18T08:30:00Z | 2024-03-18T08:45:00Z | 2024-03-18T08:30:00Z | 0 0",
      "Team standup | 2024-03-20T08:30:00Z | 2024-03-20T08:45:00Z | 2024-03-20T08:30:00Z | 3 0",
      "Team standup | 2024-03-27T08:30:00Z | 2024-03-27T08:45:00Z | 2024-03-27T08:30:00Z | 0 0",
      "Team standup | 2024-04-01T07:30:00Z | 2024-04-01T07:45:00Z | 2024-04-01T07:30:00Z | 0 0",
      "Team standup | 2024-04-03T07:30:00Z | 2024-04-03T07:45:00Z | 2024-04-03T07:30:00Z | 0 0",
      "Team standup | 2024-04-08T07:30:00Z | 2024-04-08T07:45:00Z | 2024-04-08T07:30:00Z | 0 0",
      "Team standup | 2024-04-10T07:30:00Z | 2024-04-10T07:45:00Z | 2024-04-10T07:30:00Z | 0 0",
      "Team standup | 2024-04-15T07:30:00Z | 2024-04-15T07:45:00Z | 2024-04-15T07:30:00Z | 0 0",
      "Team standup | 2024-04-17T07:30:00Z | 2024-04-17T07:45:00Z | 2024-04-17T07:30:00Z | 0 0",
  };
  auto events =
      collect(at("2024-03-01T00:00:00"), at("2024-06-01T00:00:00"), {fixtureFolders()[0]});
  EXPECT_EQ(rows(events), expected);
  ASSERT_FALSE(events.empty());
  for (const Event& e : events) {
    EXPECT_EQ(e.calendarItemIdentifier, "standup-7f3a2c@example.org");
    EXPECT_EQ(e.eventIdentifier, events[0].eventIdentifier);
  }
}

// The slot that an override moved away from is empty; the slot it moved to holds it.
TEST_F(IcsStoreTest, MovedOccurrenceLeavesItsOldSlot) {
  auto folders = std::vector<CalendarFolder>{fixtureFolders()[0]};
  EXPECT_TRUE(collect(at("2024-03-13T08:00:00"), at("2024-03-13T09:00:00"), folders).empty());
  auto moved = collect(at("2024-03-13T13:00:00"), at("2024-03-13T14:00:00"), folders);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(text(moved[0].occurrenceDate), "2024-03-13T08:30:00Z");
}

// An occurrence overlaps [start, end) when it starts before the end and ends after the start;
// one without length counts when it starts inside.
TEST_F(IcsStoreTest, RangeEdges) {
  struct Case {
    const char* start;
    const char* end;
    const char* title;  // expected, or "" for none
  } cases[] = {
      {"2024-06-11T14:45:00", "2024-06-11T15:00:00", ""},         // starts at the dentist's end
      {"2024-06-11T13:00:00", "2024-06-11T14:00:00", ""},         // ends at its start
      {"2024-06-11T14:44:59", "2024-06-11T14:45:00", "Dentist"},  // last second
      {"2024-06-11T14:00:00", "2024-06-11T14:00:01", "Dentist"},  // first second
      {"2024-06-11T09:00:00", "2024-06-11T09:30:00", "Call the bank"},  // no length, at start
      {"2024-06-11T08:00:00", "2024-06-11T09:00:00", ""},               // no length, at end
  };
  for (const Case& c : cases) {
    auto events = collect(at(c.start), at(c.end), {fixtureFolders()[1]});
    std::string titles;
    for (const Event& e : events) titles += e.title.value_or("");
    EXPECT_EQ(titles, c.title) << c.start << " to " << c.end;
  }
}

// Identifiers: the UID as item identifier; an event identifier shared by a series and its
// overrides, different between files and calendars, and the same in every run.
TEST_F(IcsStoreTest, EventIdentifiers) {
  auto events = collect(at("2024-06-10T00:00:00"), at("2024-06-17T00:00:00"), fixtureFolders());
  std::map<std::string, std::set<std::string>> idsByUid;
  for (const Event& e : events) {
    ASSERT_TRUE(e.eventIdentifier);
    idsByUid[e.calendarItemIdentifier].insert(*e.eventIdentifier);
    EXPECT_NE(e.eventIdentifier->find("/" + e.calendarItemIdentifier), std::string::npos);
  }
  EXPECT_EQ(idsByUid["lessons-2024@example.net"].size(), 1u);
  std::set<std::string> all;
  for (auto& [uid, ids] : idsByUid) all.insert(ids.begin(), ids.end());
  EXPECT_EQ(all.size(), idsByUid.size());
  auto again = collect(at("2024-06-10T00:00:00"), at("2024-06-17T00:00:00"), fixtureFolders());
  ASSERT_EQ(again.size(), events.size());
  for (size_t i = 0; i < events.size(); ++i)
    EXPECT_EQ(again[i].eventIdentifier, events[i].eventIdentifier);
  EXPECT_EQ(events.front().calendarItemIdentifier,
            "040000008200E00074C5B7101A82E00800000000D0B1E6F4A5B1DA01000000000000000"
            "010000000A7C4E1B2D3F4A5B6C7D8E9F0A1B2C3D4");
}

// The same files under two calendars are two sets of events with their own identifiers.
TEST_F(IcsStoreTest, SameFilesInTwoCalendarsStayApart) {
  Calendar copy{"copy", "Copy", ""};
  auto folders = fixtureFolders();
  folders.push_back({&copy, folders[1].path});
  auto events = collect(at("2024-06-11T13:59:00"), at("2024-06-11T14:01:00"), folders);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].calendar, &home);
  EXPECT_EQ(events[1].calendar, &copy);
  EXPECT_NE(events[0].eventIdentifier, events[1].eventIdentifier);
}

// A take that says stop ends the search at once.
TEST_F(IcsStoreTest, StopsWhenTakeSaysSo) {
  auto events = collect(at("2024-06-10T00:00:00"), at("2024-06-17T00:00:00"), fixtureFolders(), 3);
  EXPECT_EQ(rows(events).size(), 3u);
  EXPECT_EQ(events[2].title, "Call the bank");
}

// Folders that are missing or are files add nothing.
TEST_F(IcsStoreTest, MissingFoldersAddNothing) {
  Calendar gone{"gone", "", ""};
  std::vector<CalendarFolder> folders = {{&gone, ICS_DATA_DIR "/calendars/nothing-here"},
                                         {&gone, ICS_DATA_DIR "/calendars/home/mixed.ics"}};
  EXPECT_TRUE(collect(at("2000-01-01T00:00:00"), at("2100-01-01T00:00:00"), folders).empty());
}

}  // namespace
