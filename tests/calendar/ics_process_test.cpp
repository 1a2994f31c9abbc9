// The real calendar-reader answering "events" from .ics files in calendar folders.
#include <algorithm>
#include <cstdlib>
#include <ctime>

#include <nlohmann/json.hpp>

#include "reader_fixture.h"

namespace {

using nlohmann::json;

const std::string fixtureData = ICS_DATA_DIR;

std::string eventsRequest(const char* start, const char* end, const json& ids) {
  return json{{"cmd", "events"}, {"start", start}, {"end", end}, {"calendarIds", ids}}.dump();
}

// The answer's events, checked for the contract on the way.
json askEvents(const std::string& request, const std::string& dataHome) {
  testsupport::ProcessResult result = runReader(request, dataHome);
  expectCleanAnswer(result);
  json answer = json::parse(result.out, nullptr, false);
  EXPECT_EQ(answer.value("ok", false), true) << result.out;
  return answer.contains("events") ? answer["events"] : json::array();
}

// One entry in a line: title, start, end, all-day, availability, calendar.
std::vector<std::string> lines(const json& events) {
  std::vector<std::string> out;
  for (const json& e : events)
    out.push_back(e["title"].get<std::string>() + " | " + e["start"].get<std::string>() + " | " +
                  e.value("end", "-") + " | " + (e["allDay"].get<bool>() ? "all-day" : "timed") +
                  " | " + e["availability"].get<std::string>() + " | " +
                  e["calendarId"].get<std::string>());
  return out;
}

class IcsProcessTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The reader inherits the zone: all-day and floating events are read in New York time.
    setenv("TZ", "America/New_York", 1);
  }
};

// A week of two calendars: busy and tentative occurrences by start, cancelled and free ones
// left out, all-day and floating events in local time, an event without an end ending at its
// start, recurrence with an EXDATE on DTSTART and a moved occurrence.
TEST_F(IcsProcessTest, WeekOfTwoCalendars) {
  std::vector<std::string> expected = {
      "Quarterly review | 2024-06-10T13:00:00.000Z | 2024-06-10T14:30:00.000Z | timed | tentative "
      "| work",
      "Piano lesson | 2024-06-10T22:00:00.000Z | 2024-06-10T23:00:00.000Z | timed | busy | home",
      "Call the bank | 2024-06-11T09:00:00.000Z | 2024-06-11T09:00:00.000Z | timed | busy | home",
      "Dentist | 2024-06-11T14:00:00.000Z | 2024-06-11T14:45:00.000Z | timed | busy | home",
      "Piano lesson (early) | 2024-06-11T20:00:00.000Z | 2024-06-11T21:00:00.000Z | timed | busy | "
      "home",
      "Team offsite | 2024-06-12T04:00:00.000Z | 2024-06-15T04:00:00.000Z | all-day | busy | work",
      "Moved choir rehearsal | 2024-06-12T13:30:00.000Z | 2024-06-12T14:00:00.000Z | timed | busy "
      "| home",
      "Piano lesson | 2024-06-12T22:00:00.000Z | 2024-06-12T23:00:00.000Z | timed | busy | home",
      "Yoga | 2024-06-12T22:00:00.000Z | 2024-06-12T23:00:00.000Z | timed | busy | home",
      "Piano lesson | 2024-06-13T22:00:00.000Z | 2024-06-13T23:00:00.000Z | timed | busy | home",
      "Ends before it starts | 2024-06-14T10:00:00.000Z | 2024-06-14T10:00:00.000Z | timed | busy "
      "| home",
      "Out of office | 2024-06-14T12:00:00.000Z | 2024-06-14T13:00:00.000Z | timed | busy | home",
      "Piano lesson | 2024-06-14T22:00:00.000Z | 2024-06-14T23:00:00.000Z | timed | busy | home",
  };
  json events = askEvents(
      eventsRequest("2024-06-10T00:00:00Z", "2024-06-16T20:00:00-04:00", {"work", "home"}),
      fixtureData);
  EXPECT_EQ(lines(events), expected);
  // The occurrences of one series share the key's first piece; the moved one keeps its slot.
  std::vector<std::string> lessonKeys;
  for (const json& e : events) {
    std::string title = e["title"];
    if (title.rfind("Piano lesson", 0) == 0) lessonKeys.push_back(e["id"]);
  }
  ASSERT_EQ(lessonKeys.size(), 5u);
  std::string series = lessonKeys[0].substr(0, lessonKeys[0].find('|'));
  for (const std::string& key : lessonKeys) EXPECT_EQ(key.substr(0, key.find('|')), series);
  EXPECT_EQ(lessonKeys[1], series + "|2024-06-11T22:00:00.000Z");
}

// A weekly series in its own VTIMEZONE across the change to summer time, with an EXDATE, a
// moved and a cancelled occurrence.
TEST_F(IcsProcessTest, SeriesWithExceptions) {
  json events = askEvents(eventsRequest("2024-03-10T00:00:00Z", "2024-04-04T00:00:00Z", {"work"}),
                          fixtureData);
  std::vector<std::string> expected = {
      "Team standup | 2024-03-11T08:30:00.000Z | 2024-03-11T08:45:00.000Z | timed | busy | work",
      "Team standup (moved) | 2024-03-13T13:00:00.000Z | 2024-03-13T13:15:00.000Z | timed | busy | "
      "work",
      "Team standup | 2024-03-18T08:30:00.000Z | 2024-03-18T08:45:00.000Z | timed | busy | work",
      "Team standup | 2024-03-27T08:30:00.000Z | 2024-03-27T08:45:00.000Z | timed | busy | work",
      "Team standup | 2024-04-01T07:30:00.000Z | 2024-04-01T07:45:00.000Z | timed | busy | work",
      "Team standup | 2024-04-03T07:30:00.000Z | 2024-04-03T07:45:00.000Z | timed | busy | work",
  };
  EXPECT_EQ(lines(events), expected);
  ASSERT_EQ(events.size(), expected.size());
  std::string moved = events[1]["id"];
  EXPECT_EQ(moved.substr(moved.find('|')), "|2024-03-13T08:30:00.000Z");
}

// A calendar named twice gives its events once; unknown names are ignored.
TEST_F(IcsProcessTest, RepeatedAndUnknownCalendars) {
  const char* start = "2024-06-11T00:00:00Z";
  const char* end = "2024-06-12T00:00:00Z";
  json once = askEvents(eventsRequest(start, end, {"home"}), fixtureData);
  json twice =
      askEvents(eventsRequest(start, end, {"home", "nope", "home", "../home", ""}), fixtureData);
  EXPECT_EQ(once.size(), 3u);
  EXPECT_EQ(twice, once);
}

// Of 401 busy events, exactly the first 400 by start are given, whatever the file order;
// cancelled and free events among them do not count.
TEST_F(IcsProcessTest, FirstFourHundredByStart) {
  writeFile("data/calendars/many/displayname", "Many");
  for (int i = 0; i < 401; ++i) {
    char file[64], event[512];
    std::snprintf(file, sizeof file, "data/calendars/many/%03d.ics", 400 - i);
    std::snprintf(event, sizeof event,
                  "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:e%d\r\n"
                  "DTSTART:20240101T%02d%02d00Z\r\nDURATION:PT1M\r\nSUMMARY:Event %d\r\n"
                  "END:VEVENT\r\nEND:VCALENDAR\r\n",
                  i, i / 60, i % 60, i);
    writeFile(file, event);
  }
  writeFile("data/calendars/many/cancelled.ics",
            "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:c\r\nDTSTART:20240101T000000Z\r\n"
            "RRULE:FREQ=MINUTELY;COUNT=50\r\nSTATUS:CANCELLED\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  writeFile(
      "data/calendars/many/free.ics",
      "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:f\r\nDTSTART:20240101T000000Z\r\n"
      "RRULE:FREQ=MINUTELY;COUNT=50\r\nTRANSP:TRANSPARENT\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  json events = askEvents(eventsRequest("2024-01-01T00:00:00Z", "2024-01-02T00:00:00Z", {"many"}),
                          path("data"));
  ASSERT_EQ(events.size(), 400u);
  for (size_t i = 0; i < 400; ++i) EXPECT_EQ(events[i]["title"], "Event " + std::to_string(i));
}

// Identifiers longer than the key allows: the key holds the first 260 characters of the event
// identifier; long calendar identifiers are written whole, and keys stay apart by calendar.
TEST_F(IcsProcessTest, LongIdentifiers) {
  std::string uid(300, 'u');
  std::string calendar(200, 'c');
  std::string file =
      "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:" + uid +
      "\r\nDTSTART:20240105T100000Z\r\nSUMMARY:Long\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  writeFile("data/calendars/" + calendar + "/long.ics", file);
  writeFile("data/calendars/short/long.ics", file);
  json events =
      askEvents(eventsRequest("2024-01-05T00:00:00Z", "2024-01-06T00:00:00Z", {calendar, "short"}),
                path("data"));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["calendarId"], calendar);
  for (const json& e : events) {
    std::string id = e["id"];
    EXPECT_EQ(id.size(), 260u + 1 + 24);
    EXPECT_EQ(id.substr(260), "|2024-01-05T10:00:00.000Z");
  }
  EXPECT_NE(events[0]["id"], events[1]["id"]);
}

// Hostile and broken files in a calendar cost bounded time and hide nothing else.
TEST_F(IcsProcessTest, HostileFilesDoNotSinkTheAnswer) {
  writeFile("data/calendars/mixed/good.ics",
            "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:g\r\nDTSTART:20240105T100000Z\r\n"
            "SUMMARY:Good\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  writeFile("data/calendars/mixed/endless.ics",
            "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:s\r\nDTSTART:20240101T000000Z\r\n"
            "RRULE:FREQ=SECONDLY\r\nTRANSP:TRANSPARENT\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  writeFile("data/calendars/mixed/impossible.ics",
            "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:i\r\nDTSTART:20240101T000000Z\r\n"
            "RRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  writeFile("data/calendars/mixed/cut.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:2024");
  writeFile("data/calendars/mixed/bytes.ics",
            "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:b\r\nDTSTART:20240105T110000Z\r\n"
            "SUMMARY:\xff\xfe\x01 bad\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  json events = askEvents(eventsRequest("2024-01-05T00:00:00Z", "2024-01-06T00:00:00Z", {"mixed"}),
                          path("data"));
  std::vector<std::string> expected = {
      "Good | 2024-01-05T10:00:00.000Z | 2024-01-05T10:00:00.000Z | timed | busy | mixed",
      "\xef\xbf\xbd\xef\xbf\xbd  bad | 2024-01-05T11:00:00.000Z | 2024-01-05T11:00:00.000Z | timed "
      "| busy | mixed",
  };
  EXPECT_EQ(lines(events), expected);
}

// A folder name that is not UTF-8 gets an identifier that survives JSON and, sent back, selects
// its calendar alone; valid names keep their identifiers and event identifiers, whatever they
// hold.
TEST_F(IcsProcessTest, IdentifiersSelectFoldersWhoseNamesAreNotUTF8) {
  struct NameCase {
    std::string folder;
    std::string identifier;
    std::string title;  // the folder's name, as valid UTF-8
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const NameCase cases[] = {
      {"caf\xE9", "/caf%E9", "caf" + fffd},
      {"caf" + fffd, "caf" + fffd, "caf" + fffd},  // the replacement character itself
      {"50%\xFE", "/50%25%FE", "50%" + fffd},
      {"100%", "100%", "100%"},
      {"\xE2\x82", "/%E2%82", fffd},  // a sequence cut short
      {"acc\xFF/team", "/acc%FF/team", "team"},
      {"work/\xC3(", "/work/%C3(", fffd + "("},
      {"work/team", "work/team", "team"},
  };
  std::vector<std::string> identifiers;
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string title = "Event " + std::to_string(i);
    writeFile("data/calendars/" + cases[i].folder + "/event.ics",
              "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:u\r\nDTSTART:20240105T100000Z\r\nSUMMARY:" +
                  title + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    identifiers.push_back(cases[i].identifier);
  }
  testsupport::ProcessResult result = runReader(R"({"cmd":"status"})", path("data"));
  expectCleanAnswer(result);
  json answer = json::parse(result.out, nullptr, false);
  std::vector<std::string> listed;
  for (const json& c : answer["calendars"]) listed.push_back(c["id"]);
  std::sort(identifiers.begin(), identifiers.end());
  EXPECT_EQ(listed, identifiers);
  for (size_t i = 0; i < std::size(cases); ++i) {
    json events = askEvents(
        eventsRequest("2024-01-05T00:00:00Z", "2024-01-06T00:00:00Z", {cases[i].identifier}),
        path("data"));
    ASSERT_EQ(events.size(), 1u) << cases[i].identifier;
    EXPECT_EQ(events[0]["title"], "Event " + std::to_string(i));
    EXPECT_EQ(events[0]["calendarId"], cases[i].identifier);
    EXPECT_EQ(events[0]["calendarTitle"], cases[i].title);
  }
  // Event identifiers of valid names, as earlier versions wrote them (hosts keep them).
  json events = askEvents(
      eventsRequest("2024-01-05T00:00:00Z", "2024-01-06T00:00:00Z", {"100%", "work/team"}),
      path("data"));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["id"], "855448282c0859a2/u|2024-01-05T10:00:00.000Z");
  EXPECT_EQ(events[1]["id"], "edcc336171832b05/u|2024-01-05T10:00:00.000Z");
}

// A stray END before a BEGIN makes libical print a warning on standard error, which the program
// keeps off its own. The good event of each file is still listed: in inside.ics libical hands it
// over beside an emptied calendar, as a bare event.
TEST_F(IcsProcessTest, StrayEndLeavesStandardErrorEmpty) {
  auto file = [](const std::string& before, const std::string& after, const std::string& title) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + before + "BEGIN:VEVENT\r\nUID:" + title +
           "\r\nDTSTART:20240105T100000Z\r\nSUMMARY:" + title + "\r\nEND:VEVENT\r\n" + after +
           "END:VCALENDAR\r\n";
  };
  writeFile("data/calendars/stray/inside.ics", file("END:VEVENT\r\n", "", "Inside"));
  writeFile("data/calendars/stray/first.ics", "END:VEVENT\r\n" + file("", "", "First"));
  writeFile("data/calendars/stray/after.ics", file("", "END:VEVENT\r\n", "After"));
  testsupport::ProcessResult result = runReader(
      eventsRequest("2024-01-05T00:00:00Z", "2024-01-06T00:00:00Z", {"stray"}), path("data"));
  expectCleanAnswer(result);
  json answer = json::parse(result.out, nullptr, false);
  std::vector<std::string> titles;
  for (const json& e : answer["events"]) titles.push_back(e["title"]);
  for (const char* title : {"Inside", "First", "After"})
    EXPECT_NE(std::find(titles.begin(), titles.end(), title), titles.end()) << title;
}

// An event with a 15 MB PDF attached inline as base64 (a file of 21 MB) is listed.
TEST_F(IcsProcessTest, EventWithLargeAttachment) {
  std::string file =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTART:20240105T100000Z\r\n"
      "DTEND:20240105T110000Z\r\nSUMMARY:With slides\r\n"
      "ATTACH;FMTTYPE=application/pdf;ENCODING=BASE64;VALUE=BINARY:JVBERi0xLjcK";
  for (int i = 0; i < 15 * 1024 * 1024 / 54; ++i) file += "\r\n " + std::string(74, 'Q');
  writeFile("data/calendars/files/slides.ics", file + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  json events = askEvents(eventsRequest("2024-01-05T00:00:00Z", "2024-01-06T00:00:00Z", {"files"}),
                          path("data"));
  EXPECT_EQ(lines(events),
            std::vector<std::string>{"With slides | 2024-01-05T10:00:00.000Z | "
                                     "2024-01-05T11:00:00.000Z | timed | busy | files"});
}

}  // namespace
