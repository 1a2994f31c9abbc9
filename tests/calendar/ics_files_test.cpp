// Files as calendar programs write them: any line end, events without a calendar around them,
// large inline attachments.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ics_test_support.h"

using namespace icstest;

namespace {

using IcsFilesTest = IcsFolderTest;

// `text` with each LF replaced by `end`.
std::string withLineEnds(const std::string& text, const std::string& end) {
  std::string out;
  for (char c : text) out += c == '\n' ? end : std::string(1, c);
  return out;
}

const std::string officeZone =
    "BEGIN:VTIMEZONE\nTZID:Office\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
    "TZOFFSETFROM:+0200\nTZOFFSETTO:+0200\nEND:STANDARD\nEND:VTIMEZONE\n";

// CR (old Lotus Notes exports), LF and CRLF end lines alike, folds included.
TEST_F(IcsFilesTest, EveryLineEnd) {
  std::string file = "BEGIN:VCALENDAR\nVERSION:2.0\n" + officeZone +
                     "BEGIN:VEVENT\nUID:w\nDTSTART;TZID=Office:20240603T090000\n"
                     "DTEND;TZID=Office:20240603T100000\nRRULE:FREQ=WEEKLY;COUNT=3\n"
                     "EXDATE;TZID=Office:20240610T090000\nSUMMARY:Weekly\n  review\n"
                     "DESCRIPTION:two\n\tlines\nEND:VEVENT\nEND:VCALENDAR\n";
  std::vector<std::string> expected = {
      "Weekly review | 2024-06-03T07:00:00Z | 2024-06-03T08:00:00Z | 2024-06-03T07:00:00Z | 0 0",
      "Weekly review | 2024-06-17T07:00:00Z | 2024-06-17T08:00:00Z | 2024-06-17T07:00:00Z | 0 0",
  };
  for (const char* end : {"\r\n", "\n", "\r"}) {
    write("weekly.ics", withLineEnds(file, end));
    EXPECT_EQ(rows(search()), expected) << "line end " << int(end[0]) << " " << int(end[1]);
  }
}

// Several VEVENTs with no VCALENDAR around them are all read, with the zones beside them; so is
// a single one.
TEST_F(IcsFilesTest, EventsWithoutCalendar) {
  write("bare.ics",
        withLineEnds(officeZone + "BEGIN:VEVENT\nUID:a\nDTSTART;TZID=Office:20240604T090000\n"
                                  "SUMMARY:First\nEND:VEVENT\n"
                                  "BEGIN:VEVENT\nUID:b\nDTSTART:20240605T090000Z\n"
                                  "DURATION:PT1H\nSUMMARY:Second\nEND:VEVENT\n"
                                  "BEGIN:VEVENT\nUID:b\nRECURRENCE-ID:20240605T090000Z\n"
                                  "DTSTART:20240605T100000Z\nSUMMARY:Second moved\n"
                                  "END:VEVENT\n",
                     "\r\n"));
  write("single.ics",
        "BEGIN:VEVENT\r\nUID:s\r\nDTSTART:20240606T090000Z\r\nSUMMARY:Single\r\n"
        "END:VEVENT\r\n");
  std::vector<std::string> expected = {
      "First | 2024-06-04T07:00:00Z | 2024-06-04T07:00:00Z | 2024-06-04T07:00:00Z | 0 0",
      "Second moved | 2024-06-05T10:00:00Z | 2024-06-05T10:00:00Z | 2024-06-05T09:00:00Z | 0 0",
      "Single | 2024-06-06T09:00:00Z | 2024-06-06T09:00:00Z | 2024-06-06T09:00:00Z | 0 0",
  };
  EXPECT_EQ(rows(search()), expected);
}

// An event carrying a large attachment inline, as Outlook writes them, is listed like any
// other: base64 in folded lines, or in one line of tens of megabytes, before or after the
// event's times.
TEST_F(IcsFilesTest, LargeInlineAttachments) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string base64;
  for (size_t i = 0; i < (size_t{15} << 20); ++i) base64 += alphabet[(i * 7 + i / 64) % 64];
  std::string attach = "ATTACH;FMTTYPE=application/pdf;ENCODING=BASE64;VALUE=BINARY:";
  std::string folded = attach + base64.substr(0, 14);
  for (size_t at = 14; at < base64.size(); at += 74) folded += "\r\n " + base64.substr(at, 74);
  std::string times = "DTSTART:20240604T090000Z\r\nDTEND:20240604T100000Z\r\n";
  write("folded.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:f\r\n" + folded + "\r\n" + times +
                          "SUMMARY:Folded\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  write("one-line.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:o\r\n" + times +
                            "SUMMARY:One line\r\n" + attach + base64 + base64 +
                            "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  std::vector<std::string> expected = {
      "Folded | 2024-06-04T09:00:00Z | 2024-06-04T10:00:00Z | 2024-06-04T09:00:00Z | 0 0",
      "One line | 2024-06-04T09:00:00Z | 2024-06-04T10:00:00Z | 2024-06-04T09:00:00Z | 0 0",
  };
  EXPECT_EQ(rows(search()), expected);
}

// A file cut short (still being written, or truncated while read) gives its complete events;
// the event or zone that it was cut in is left out.
TEST_F(IcsFilesTest, FileCutShort) {
  std::string whole = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + withLineEnds(officeZone, "\r\n") +
                      "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;TZID=Office:20240604T090000\r\n"
                      "SUMMARY:Complete\r\nEND:VEVENT\r\n"
                      "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:20240605T090000Z\r\nSUMMARY:Cut\r\n"
                      "RRULE:FREQ=DAILY;COUNT=2\r\nEND:VEVENT\r\n"
                      "BEGIN:VTIMEZONE\r\nTZID:Late\r\nEND:VTIMEZONE\r\nEND:VCALENDAR\r\n";
  size_t second = whole.find("BEGIN:VEVENT\r\nUID:b");
  size_t late = whole.find("BEGIN:VTIMEZONE\r\nTZID:Late");
  std::vector<size_t> cuts = {second, second + 20, whole.find("RRULE") + 15, late + 10,
                              whole.size() - 5};
  for (size_t cut : cuts) write("cut" + std::to_string(cut) + ".ics", whole.substr(0, cut));
  auto events = search();
  EXPECT_EQ(countTitled(events, "Complete"), cuts.size());
  EXPECT_EQ(countTitled(events, "Cut"), 2 * 2u);  // the files cut after its end
}

// What stands outside the events takes no part either, however large: a task carrying
// attachments beside the event, calendar properties of megabytes, lines after the calendar's
// end (a file cut while being written over a larger one).
TEST_F(IcsFilesTest, LargeContentBesideTheEvents) {
  std::string large(300 << 10, 'Q');
  std::string task = "BEGIN:VTODO\r\nUID:t\r\n";
  for (int i = 0; i < 70; ++i) task += "ATTACH;ENCODING=BASE64;VALUE=BINARY:" + large + "\r\n";
  task += "END:VTODO\r\n";
  std::string properties;
  for (int i = 0; i < 70; ++i) properties += "X-ICON-" + std::to_string(i) + ":" + large + "\r\n";
  std::string event =
      "BEGIN:VEVENT\r\nUID:e\r\nDTSTART:20240604T090000Z\r\nSUMMARY:Kept\r\nEND:VEVENT\r\n";
  write("task.ics", "BEGIN:VCALENDAR\r\n" + task + event + "END:VCALENDAR\r\n");
  write("properties.ics", "BEGIN:VCALENDAR\r\n" + properties + event + "END:VCALENDAR\r\n");
  write("trailing.ics", "BEGIN:VCALENDAR\r\n" + event + "END:VCALENDAR\r\n" + properties);
  std::vector<std::string> expected(
      3, "Kept | 2024-06-04T09:00:00Z | 2024-06-04T09:00:00Z | 2024-06-04T09:00:00Z | 0 0");
  EXPECT_EQ(rows(search()), expected);
}

// A file whose one wanted event starts inside the range is read for that event alone, whatever
// its size: an event out of the range before it, whose dates in a far year in a zone use up the
// work that a file may cause, leaves it standing. Sizes around one and two reads of a file.
TEST_F(IcsFilesTest, OneWantedEventOfAFileOfAnySize) {
  std::string far = "BEGIN:VEVENT\r\nUID:far\r\nDTSTART;TZID=Europe/Berlin:26000101T090000\r\n";
  for (int year = 2601; year < 2660; ++year)
    far += "RDATE;TZID=Europe/Berlin:" + std::to_string(year) + "0101T090000\r\n";
  std::string wanted =
      "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:w\r\nDTSTART:20240612T090000Z\r\nSUMMARY:Wanted\r\n"
      "END:VEVENT\r\nEND:VCALENDAR\r\n";
  std::string head = "BEGIN:VCALENDAR\r\n" + far + "X-PAD:";
  for (size_t size : {size_t{4} << 10, size_t{64} << 10, (size_t{64} << 10) + 1, size_t{70} << 10,
                      size_t{127} << 10, size_t{200} << 10}) {
    std::string pad(size - head.size() - wanted.size() - 2, 'p');
    write("f.ics", head + pad + "\r\n" + wanted);
    EXPECT_EQ(countTitled(search(), "Wanted"), 1u) << size;
  }
}

// A file that the merge reaches later than its scan, and that changed meanwhile (a sync tool
// rewrote it), gives what it holds then; what would come before an answer already taken is left
// out, so that the answer stays in order of start.
TEST_F(IcsFilesTest, FilesChangedDuringTheSearchKeepTheOrder) {
  auto file = [](const char* start, const char* title) {
    return std::string("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:") + title + "\r\nDTSTART:" + start +
           "\r\nSUMMARY:" + title + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  };
  write("a.ics", file("20240605T090000Z", "First"));
  write("b.ics", file("20240620T090000Z", "Later"));
  std::vector<std::string> titles;
  std::vector<Instant> starts;
  searchFolders(at("2024-06-01T00:00:00"), at("2024-07-01T00:00:00"), {{&calendar, folder}},
                [&](const Event& e) {
                  titles.push_back(e.title.value_or(""));
                  starts.push_back(*e.startDate);
                  // Rewritten once the first answer is taken: one event before it, one after.
                  if (titles.size() == 1)
                    write("b.ics",
                          file("20240602T090000Z", "Earlier") + file("20240625T090000Z", "Last"));
                  return true;
                });
  EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
  EXPECT_EQ(titles, (std::vector<std::string>{"First", "Last"}));
}

// A file that does not change gives every occurrence, even one that its series gives after a
// later one: instances half an hour apart moved (RANGE=THISANDFUTURE) onto the day that skips
// 02:00 to 03:00 in Berlin, where 02:00 and 02:30 are read as 03:00 and 03:30.
TEST_F(IcsFilesTest, AnUnchangedFileGivesEveryOccurrence) {
  write("moved.ics",
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:m\r\nDTSTART;TZID=Europe/Berlin:20240329T013000\r\n"
        "DURATION:PT10M\r\nRRULE:FREQ=MINUTELY;INTERVAL=30;COUNT=6\r\nSUMMARY:Half-hourly\r\n"
        "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:m\r\n"
        "RECURRENCE-ID;TZID=Europe/Berlin;RANGE=THISANDFUTURE:20240329T013000\r\n"
        "DTSTART;TZID=Europe/Berlin:20240331T013000\r\nDURATION:PT10M\r\nSUMMARY:Moved\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n");
  std::vector<std::string> starts;
  for (const Event& e :
       collect(at("2024-03-30T00:00:00"), at("2024-04-01T00:00:00"), {{&calendar, folder}}))
    starts.push_back(text(e.startDate));
  std::sort(starts.begin(), starts.end());
  EXPECT_EQ(starts, (std::vector<std::string>{"2024-03-31T00:30:00Z", "2024-03-31T01:00:00Z",
                                              "2024-03-31T01:00:00Z", "2024-03-31T01:30:00Z",
                                              "2024-03-31T01:30:00Z", "2024-03-31T02:00:00Z"}));
}

// Events of one start come in the order of their files' names, whatever order the folder lists
// the files in, and so do the parts of a file after those of another; a file that the range does
// not need takes no place.
TEST_F(IcsFilesTest, TiesInOrderOfFileNames) {
  std::vector<std::string> expected;
  for (int i = 0; i < 60; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "tie-%02d.ics", i);
    std::string uid = "u" + std::to_string(i);
    std::string inside = "BEGIN:VEVENT\r\nUID:" + uid +
                         "\r\nDTSTART:20240610T090000Z\r\nSUMMARY:" + name + "\r\nEND:VEVENT\r\n";
    if (i % 3 == 0)  // read whole: two calendars side by side
      inside =
          "BEGIN:VCALENDAR\r\n" + inside + "END:VCALENDAR\r\nBEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
    else
      inside = "BEGIN:VCALENDAR\r\n" + inside + "END:VCALENDAR\r\n";
    write(name, inside);
    write("far-" + std::to_string(i) + ".ics",
          "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:f\r\nDTSTART:19900101T090000Z\r\nEND:VEVENT\r\n"
          "END:VCALENDAR\r\n");
    expected.push_back(name);
  }
  std::vector<std::string> titles;
  for (const Event& e : search()) titles.push_back(e.title.value_or("(none)"));
  EXPECT_EQ(titles, expected);
}

}  // namespace
