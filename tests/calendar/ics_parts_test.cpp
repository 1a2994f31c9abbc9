// Files read event by event: the same answers as reading them whole, whatever their size, and a
// bound per event instead of one per file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ics_extract_linux.h"
#include "ics_linux.h"
#include "ics_parts_linux.h"
#include "ics_test_support.h"

using namespace icstest;

namespace {

std::string wrap(const std::string& inside) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + inside + "END:VCALENDAR\r\n";
}

std::string event(const std::string& uid, const std::string& start, const std::string& more) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTART:" + start + "\r\n" + more + "END:VEVENT\r\n";
}

// A line of `size` bytes, folded as calendar programs fold it.
std::string folded(const std::string& head, size_t size) {
  std::string line = head + std::string(74 - head.size(), 'x');
  for (size_t at = line.size(); at < size; at += 75) line += "\r\n " + std::string(74, 'y');
  return line + "\r\n";
}

// Every occurrence of every series, each as a row, sorted: the readings may give the series of a
// file in another order, never other occurrences.
std::vector<std::string> occurrences(std::vector<IcsSeries> all, Instant from, Instant to) {
  std::vector<std::string> found;
  for (IcsSeries& series : all) {
    for (int taken = 0; taken < 500; ++taken) {
      auto next = nextOccurrence(series, from, to);
      if (!next) break;
      const Event& e = occurrenceEvent(series, *next);
      found.push_back(row(e) + " " + e.eventIdentifier.value_or("-"));
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class IcsPartsTest : public IcsFolderTest {};

// Event by event and whole, every file of the fixtures and of the fuzzers' seeds gives the same
// occurrences, for ranges around them and far from them: series with overrides near and far,
// RANGE=THISANDFUTURE, events without UID, bare events, several calendars in one file, zones.
TEST_F(IcsPartsTest, SameAsTheWholeReading) {
  struct Range {
    const char* from;
    const char* to;
  } ranges[] = {{"2024-06-01T00:00:00", "2024-07-01T00:00:00"},
                {"2024-01-01T00:00:00", "2025-01-01T00:00:00"},
                {"1990-01-01T00:00:00", "2040-01-01T00:00:00"},
                {"2024-06-10T12:00:00", "2024-06-10T12:00:01"}};
  std::vector<std::string> texts;
  for (const char* source : {ICS_DATA_DIR, ICS_RANGE_SEEDS}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source)) {
      if (!entry.is_regular_file()) continue;
      std::string text = fileText(entry.path());
      // A seed's first line is its range.
      if (entry.path().extension() == ".txt") text = text.substr(text.find('\n') + 1);
      texts.push_back(text);
    }
  }
  ASSERT_GT(texts.size(), 40u);
  texts.push_back(wrap(event("s", "20240603T090000Z", "RRULE:FREQ=DAILY;COUNT=20\r\n") +
                       event("", "20240604T090000Z", "SUMMARY:No UID\r\n") +
                       event("other", "20200101T090000Z", "SUMMARY:Far\r\n") +
                       event("s", "20240620T100000Z", "RECURRENCE-ID:20240610T090000Z\r\n")));
  texts.push_back(wrap(event("a", "20240603T090000Z", "")) +
                  wrap(event("a", "20240604T090000Z", "RECURRENCE-ID:20240603T090000Z\r\n")));
  // libical drops a UID without value, so a later UID line names the event; a zone's TZID is
  // read without its escapes.
  for (const char* blank : {"", " ", "\t"})
    texts.push_back(
        wrap(event(blank, "20240603T090000Z", "UID:s\r\nRRULE:FREQ=DAILY;COUNT=20\r\n") +
             event("s", "20240605T150000Z", "RECURRENCE-ID:20240605T090000Z\r\n")));
  texts.push_back(
      wrap("BEGIN:VTIMEZONE\r\nTZID:A\\,B\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0500\r\n"
           "TZOFFSETTO:+0500\r\nDTSTART:19700101T000000\r\nEND:STANDARD\r\n"
           "END:VTIMEZONE\r\n"
           "BEGIN:VEVENT\r\nUID:z\r\nDTSTART;TZID=\"A,B\":20240610T090000\r\n"
           "END:VEVENT\r\n"));
  // libical knows a zone by its own first TZID that is not blank, never by one inside a part of
  // it: here the file's only zone is "Custom" each time.
  const char* custom =
      "BEGIN:VEVENT\r\nUID:c\r\nDTSTART;TZID=Custom:20240610T090000\r\nEND:VEVENT\r\n";
  auto zoneOf = [](const std::string& head, const std::string& part) {
    return "BEGIN:VTIMEZONE\r\n" + head + "BEGIN:STANDARD\r\n" + part +
           "DTSTART:19700101T000000\r\nTZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\n"
           "END:STANDARD\r\nEND:VTIMEZONE\r\n";
  };
  texts.push_back(wrap(zoneOf("TZID:Custom\r\n", "TZID:Inner\r\n") + custom));
  texts.push_back(wrap(zoneOf("TZID:Custom\r\n", "TZID:Europe/Berlin\r\n") + custom));
  texts.push_back(wrap(zoneOf("TZID:\r\nTZID: \t\r\nTZID:Custom\r\n", "") + custom));
  texts.push_back(wrap(zoneOf("TZID:Custom\r\nTZID:Other\r\n", "") + custom));
  // libical reads a zone's TZID without white space at its ends.
  for (const char* tzid : {"Office ", "Office\f", " Office", "Office\t\v"})
    texts.push_back(wrap(std::string("BEGIN:VTIMEZONE\r\nTZID:") + tzid +
                         "\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0300\r\n"
                         "TZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n" +
                         event("s", "20240101T090000Z", "") +
                         "BEGIN:VEVENT\r\nUID:o\r\nDTSTART;TZID=Office:20240610T090000\r\n"
                         "RRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n"));
  // RDATEs read before libical: with one of a form libical alone reads, all of an event's go to
  // it, so that of two of one start the first is kept (here the period); far from the range,
  // where an override or a long length brings them into it; excluded; floating and dated.
  const char* berlin = "DTSTART;TZID=Europe/Berlin:";
  texts.push_back(wrap(event("m", "20240601T090000Z",
                             "DURATION:PT1H\r\nRDATE;VALUE=PERIOD:20240612T100000Z/PT3H\r\n"
                             "RDATE:20240612T100000Z,20240613T100000Z\r\n")));
  texts.push_back(wrap(event("m", "20240601T090000Z",
                             "DURATION:PT1H\r\nRDATE:20240612T100000Z,20240613T100000Z\r\n"
                             "RDATE;VALUE=PERIOD:20240612T100000Z/PT3H\r\n")));
  std::string far = "BEGIN:VEVENT\r\nUID:r\r\n" + std::string(berlin) +
                    "20200105T080000\r\nDURATION:PT45M\r\nRDATE;TZID=Europe/Berlin:"
                    "20200106T080000,20240610T080000,20240611T080000,20300101T080000\r\n"
                    "RDATE:20240612T060000Z,20240613T060000\r\nRDATE;VALUE=DATE:20240614\r\n"
                    "EXDATE;TZID=Europe/Berlin:20240611T080000\r\nEND:VEVENT\r\n";
  texts.push_back(wrap(far));
  texts.push_back(wrap(far +
                       "BEGIN:VEVENT\r\nUID:r\r\nRECURRENCE-ID;TZID=Europe/Berlin:"
                       "20200106T080000\r\n" +
                       berlin + "20240615T100000\r\nDURATION:PT1H\r\nEND:VEVENT\r\n"));
  texts.push_back(wrap(far +
                       "BEGIN:VEVENT\r\nUID:r\r\nRECURRENCE-ID;RANGE=THISANDFUTURE;"
                       "TZID=Europe/Berlin:20200106T080000\r\n" +
                       berlin + "20240601T080000\r\nDURATION:PT1H\r\nEND:VEVENT\r\n"));
  texts.push_back(
      wrap(event("long", "20240501T090000Z",
                 "DTEND:20240615T090000Z\r\nRDATE:20240505T090000Z,20200101T090000Z\r\n")));
  for (const std::string& text : texts) {
    for (const Range& range : ranges) {
      Instant from = at(range.from), to = at(range.to);
      EXPECT_EQ(occurrences(readIcsEvents(text, calendar, "f.ics", from, to), from, to),
                occurrences(readIcsSeries(text, calendar, "f.ics", from, to), from, to))
          << range.from << "\n"
          << text;
    }
  }
}

// Dates far from the range that the event-by-event reading leaves unread still count as read:
// an RDATE before the range as a step of its series' walk, any such date at the cost of reading
// it. So the walk is used up, and the file's work spent, where the whole reading's are.
TEST_F(IcsPartsTest, DatesLeftUnreadCountAsRead) {
  std::string steps = "BEGIN:VEVENT\r\nUID:many\r\nDTSTART:20000101T000000Z\r\nDURATION:PT1H\r\n";
  auto first = std::chrono::sys_days(std::chrono::year(2000) / 1 / 1);
  for (int line = 0; line < 1001; ++line) {
    steps += "RDATE:";
    for (int i = 0; i < 100; ++i) {
      auto hour =
          std::chrono::floor<std::chrono::seconds>(first + std::chrono::hours(line * 100 + i + 1));
      std::string t = text(hour);  // 2000-01-01T01:00:00Z
      steps += (i ? "," : "") + t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2) + "T" +
               t.substr(11, 2) + t.substr(14, 2) + t.substr(17, 2) + "Z";
    }
    steps += "\r\n";
  }
  steps += "RDATE:20240610T100000Z\r\nEND:VEVENT\r\n";
  // Zoned times past 2582 cost 5,000,000 each: 60 of them spend the file's work.
  std::string far;
  for (int i = 0; i < 60; ++i)
    far += (i ? "," : "") + std::to_string(30000000 + (1 + i / 28) * 100 + 1 + i % 28) + "T100000";
  std::string later = event("b", "20240606T100000Z", "SUMMARY:Later\r\n");
  const char* berlin = "DTSTART;TZID=Europe/Berlin:20240605T100000\r\n";
  std::string rdates = wrap("BEGIN:VEVENT\r\nUID:a\r\n" + std::string(berlin) +
                            "RDATE;TZID=Europe/Berlin:" + far + "\r\nEND:VEVENT\r\n" + later);
  std::string exdates =
      wrap("BEGIN:VEVENT\r\nUID:a\r\n" + std::string(berlin) +
           "RRULE:FREQ=DAILY\r\nEXDATE;TZID=Europe/Berlin:" + far + "\r\nEND:VEVENT\r\n" + later);
  // The work is spent while the rule is filled, in the step of an RDATE before the range.
  std::string filled =
      "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;TZID=Europe/Berlin:27000601T100000\r\n"
      "DURATION:PT30M\r\nRRULE:FREQ=DAILY;COUNT=10\r\nRDATE;TZID=Europe/Berlin:";
  for (int hour = 0; hour < 17; ++hour)
    filled += (hour ? "," : "") + std::string(hour < 10 ? "26000101T0" : "26000101T") +
              std::to_string(hour) + "0000";
  filled += "\r\nEND:VEVENT\r\n";
  // Times of the first day of the year 1 have no instant in a zone east of Greenwich: no step.
  std::string yearOne = "BEGIN:VEVENT\r\nUID:a\r\n" + std::string(berlin) +
                        "DURATION:PT1H\r\nRRULE:FREQ=DAILY;COUNT=5\r\n";
  for (int line = 0; line < 1000; ++line) {
    yearOne += "RDATE;TZID=Europe/Berlin:00010101T000000";
    for (int i = 1; i < 100; ++i) yearOne += ",00010101T000000";
    yearOne += "\r\n";
  }
  yearOne += "END:VEVENT\r\n";
  struct Case {
    std::string file;
    const char* from;
    const char* to;
    size_t found;  // by the whole reading
  } cases[] = {{wrap(steps), "2024-06-01T00:00:00", "2024-07-01T00:00:00", 0},
               {rdates, "2024-06-01T00:00:00", "2024-07-01T00:00:00", 0},
               {exdates, "2024-06-01T00:00:00", "2024-07-01T00:00:00", 0},
               {wrap(filled), "2700-06-01T00:00:00", "2700-07-01T00:00:00", 0},
               {wrap(yearOne), "2024-06-01T00:00:00", "2024-07-01T00:00:00", 5}};
  for (const Case& c : cases) {
    Instant from = at(c.from), to = at(c.to);
    auto whole = occurrences(readIcsSeries(c.file, calendar, "f.ics", from, to), from, to);
    EXPECT_EQ(whole.size(), c.found) << c.file.substr(0, 300);
    EXPECT_EQ(occurrences(readIcsEvents(c.file, calendar, "f.ics", from, to), from, to), whole)
        << c.file.substr(0, 300);
  }
}

// RDATEs after the range that EXDATEs remove are steps of the walk before the first one that
// stays, each paid as its rules are asked for their next instance: a series beside it whose
// rule spends the last of the file's work stops where it did.
TEST_F(IcsPartsTest, ExcludedDatesAfterTheRangeCostTheirSteps) {
  std::string excluded =
      "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:A\r\nDTSTART:20240602T100000Z\r\n"
      "DURATION:PT1H\r\n";
  for (int rule = 0; rule < 10; ++rule) excluded += "RRULE:FREQ=YEARLY;COUNT=1\r\n";
  auto hour = [](int year, int i) {
    std::string t = text(std::chrono::floor<std::chrono::seconds>(
        std::chrono::sys_days(std::chrono::year(year) / 1 / 1) + std::chrono::hours(i)));
    return t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2) + "T" + t.substr(11, 2) +
           t.substr(14, 2) + t.substr(17, 2) + "Z";
  };
  for (int line = 0; line < 10; ++line) {
    std::string dates;
    for (int i = 0; i < 50; ++i) dates += (i ? "," : "") + hour(2025, 10 + line * 50 + i);
    excluded += "RDATE:" + dates + "\r\nEXDATE:" + dates + "\r\n";
  }
  excluded += "END:VEVENT\r\n";
  std::string daily = event("b", "20240603T100000Z", "SUMMARY:B\r\nRRULE:FREQ=DAILY\r\n");
  // Zoned times past 2582 cost 5,000,000 each, times in UTC 120: the file's work is all but
  // spent once its events are read.
  std::string filler =
      "BEGIN:VEVENT\r\nUID:f\r\nDTSTART;TZID=Europe/Berlin:26000101T100000\r\n"
      "RDATE;TZID=Europe/Berlin:";
  for (int year = 1; year < 20; ++year)
    filler += (year > 1 ? "," : "") + std::to_string(2600 + year) + "0101T100000";
  filler += "\r\n";
  for (int line = 0; line < 200; ++line) {
    std::string dates;
    for (int i = line * 100; i < std::min(19950, line * 100 + 100); ++i)
      dates += (i % 100 ? "," : "") + hour(2000, i);
    if (!dates.empty()) filler += "RDATE:" + dates + "\r\n";
  }
  filler += "END:VEVENT\r\n";
  write("f.ics", wrap(excluded + daily + filler));
  std::vector<Event> found = search();
  EXPECT_EQ(countTitled(found, "A"), 1u);
  EXPECT_EQ(countTitled(found, "B"), 24u);
}

// A file whose event lines come to more than libical was once given of a whole file (16 MiB)
// is read like any other: its events in the range come, overrides far from their series too.
TEST_F(IcsPartsTest, FilesOfAnySizeGiveTheirEvents) {
  std::string inside = event("s", "20240603T090000Z", "RRULE:FREQ=WEEKLY;COUNT=4\r\n");
  for (int i = 0; i < 90; ++i) {
    std::string day = std::to_string(20240101 + (i % 28) * 1 + (i % 3) * 100);
    inside += event("e" + std::to_string(i), day + "T100000Z", folded("SUMMARY:Long", 200000));
  }
  inside += event("s", "20240611T120000Z", "RECURRENCE-ID:20240610T090000Z\r\nSUMMARY:Moved\r\n");
  inside += event("june", "20240605T100000Z", "SUMMARY:June\r\n");
  write("export.ics", wrap(inside));
  ASSERT_GT(std::filesystem::file_size(folder + "/export.ics"), size_t{17} << 20);
  std::vector<std::string> found;
  for (const Event& e : search()) found.push_back(row(e));
  EXPECT_EQ(found,
            (std::vector<std::string>{"(none) | 2024-06-03T09:00:00Z | 2024-06-03T09:00:00Z | "
                                      "2024-06-03T09:00:00Z | 0 0",
                                      "June | 2024-06-05T10:00:00Z | 2024-06-05T10:00:00Z | "
                                      "2024-06-05T10:00:00Z | 0 0",
                                      "Moved | 2024-06-11T12:00:00Z | 2024-06-11T12:00:00Z | "
                                      "2024-06-10T09:00:00Z | 0 0",
                                      "(none) | 2024-06-17T09:00:00Z | 2024-06-17T09:00:00Z | "
                                      "2024-06-17T09:00:00Z | 0 0",
                                      "(none) | 2024-06-24T09:00:00Z | 2024-06-24T09:00:00Z | "
                                      "2024-06-24T09:00:00Z | 0 0"}));
}

// An event with more lines than libical is given of one event is left out alone, and so are
// the events of a UID that come to more together: the other events of their file still come,
// those before them and those after them.
TEST_F(IcsPartsTest, AnEventOverItsBoundIsLeftOutAlone) {
  // Its lines without their folds are a little shorter than in the file.
  std::string huge = "SUMMARY:Huge\r\n";
  while (huge.size() <= icsEventByteLimit + icsEventByteLimit / 10)
    huge += folded("SUMMARY:Again", 250000);
  std::string spread;
  while (spread.size() <= icsEventByteLimit + icsEventByteLimit / 10)
    spread += event("h", "20240604T090000Z", folded("SUMMARY:Part", 250000));
  // EXDATEs that the store reads itself count as the lines they are.
  std::string exdates;
  while (exdates.size() <= icsEventByteLimit * 6 / 10) {
    std::string line = "EXDATE:20200101T090000Z";
    while (line.size() < 250000) line += ",20200101T090000Z";
    exdates += line + "\r\n";
  }
  struct Case {
    std::string name, text;
  } cases[] = {
      {"exdates.ics",
       wrap(event("a", "20240603T090000Z", "SUMMARY:Before\r\n") +
            event("h", "20240604T090000Z", "RRULE:FREQ=DAILY;COUNT=3\r\n" + exdates) +
            event("h", "20240606T090000Z", "RECURRENCE-ID:20240605T090000Z\r\n" + exdates) +
            event("b", "20240605T090000Z", "SUMMARY:After\r\n"))},
      {"calendar.ics", wrap(event("a", "20240603T090000Z", "SUMMARY:Before\r\n") +
                            event("h", "20240604T090000Z", huge) +
                            event("b", "20240605T090000Z", "SUMMARY:After\r\n"))},
      {"bare.ics", event("a", "20240603T090000Z", "SUMMARY:Before\r\n") +
                       event("h", "20240604T090000Z", huge) +
                       event("b", "20240605T090000Z", "SUMMARY:After\r\n")},
      // The events of one UID are given to libical together: their lines count together.
      {"series.ics", wrap(event("a", "20240603T090000Z", "SUMMARY:Before\r\n") + spread +
                          event("b", "20240605T090000Z", "SUMMARY:After\r\n"))},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    write(c.name, c.text);
    std::vector<std::string> titles;
    for (const Event& e : search()) titles.push_back(e.title.value_or("(none)"));
    EXPECT_EQ(titles, (std::vector<std::string>{"Before", "After"})) << c.name;
  }
}

// Which events a range reads: those that may touch it, and the other events of their UIDs.
TEST_F(IcsPartsTest, EventsToRead) {
  std::string text = wrap(event("s", "20240603T090000Z", "RRULE:FREQ=DAILY;COUNT=3\r\n") +
                          event("far", "20200101T090000Z", "") +
                          event("s", "20240605T100000Z", "RECURRENCE-ID:20240604T090000Z\r\n") +
                          event("", "20240604T090000Z", "") + event("", "20200101T090000Z", "") +
                          event("later", "20300101T090000Z", ""));
  IcsFileScan scan;
  IcsLines lines = linesOfText(text);
  scanEvents(lines, scan);
  ASSERT_TRUE(scan.shape.plain);
  ScanSeconds june = 1717200000, july = 1719792000;
  EXPECT_EQ(eventsToRead(scan, june, july),
            (std::vector<bool>{true, false, true, true, false, false}));
}

// Files of one calendar program begin alike; the extraction reads those lines once. A file that
// begins with the bytes before the first event of the file extracted last gives what it gives
// alone: the zones of those lines, and its events, also when its next line makes the last of
// those bytes' lines another line (a fold, the LF of a CRLF), and for another test of zones.
TEST_F(IcsPartsTest, FilesThatBeginAlikeExtractAsAlone) {
  auto extracted = [](const std::string& text, bool (*known)(const std::string&)) {
    IcsLines lines = linesOfText(text);
    IcsExtract out;
    EXPECT_TRUE(extractEvents(lines, std::vector<bool>(4, true), known, out));
    std::string all;
    for (const auto& [tzid, zone] : out.zones) all += "zone " + tzid + "\n" + zone;
    for (const auto& [place, kept] : out.events) all += std::to_string(place) + "\n" + kept;
    for (const IcsWrittenDates& written : out.written)
      all += "written " + std::to_string(written.exdates.size()) + " " +
             std::to_string(written.lineBytes) + "\n";
    return all + std::to_string(out.kept);
  };
  auto none = [](const std::string&) { return false; };
  auto all = [](const std::string&) { return true; };
  std::string head =
      "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Office\r\nBEGIN:STANDARD\r\n"
      "DTSTART:19700101T000000\r\nTZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\n"
      "END:STANDARD\r\nEND:VTIMEZONE";
  std::string body =
      event("a", "20240603T090000Z", "EXDATE:20240604T090000Z\r\n") + "END:VCALENDAR\r\n";
  std::string cr = head + "\r";
  // An event inside a zone that has not ended: the zone's lines go on after it.
  std::string inZone = head.substr(0, head.rfind("\r\n")) + "\r\n" +
                       event("z", "20240603T090000Z", "") + "END:VTIMEZONE\r\nEND:VCALENDAR\r\n";
  struct Case {
    std::string first, next;  // the file extracted before, the one compared
    bool (*knownNext)(const std::string&);
  } cases[] = {
      {head + "\r\n" + body, head + "\r\n" + body, none},
      {head + "\r\n" + body, head + "\r\n" + event("b", "20240603T090000Z", ""), none},
      {head + "\r\n" + body, head + "\r\n" + body, all},
      {head + "\r\n" + body, head + "\r\n X\r\n" + body, none},
      {cr + body, cr + "\n " + body, none},
      {head + "\r\n" + body, head + "\r\n", none},
      {inZone, inZone, none},
  };
  std::string other = wrap(event("other", "20240603T090000Z", ""));
  for (const Case& c : cases) {
    extracted(other, none);
    std::string alone = extracted(c.next, c.knownNext);
    extracted(other, none);
    extracted(c.first, none);
    EXPECT_EQ(extracted(c.next, c.knownNext), alone) << c.next;
  }
  EXPECT_NE(extracted(head + "\r\n" + body, none).find("zone Office"), std::string::npos);
}

// A file of more UIDs touching the range than one search reads: the ones that can start first
// are read, whatever their place in the file, with every event of their UIDs.
TEST_F(IcsPartsTest, ManyUidsReadFirstStartsFirst) {
  std::string events;
  size_t count = icsGroupLimit + 10;
  for (size_t i = 0; i < count; ++i) {
    // Later in the file, earlier in time: the last ten start first.
    long second = static_cast<long>(count - 1 - i);
    char start[32];
    std::snprintf(start, sizeof start, "20240603T%02ld%02ld%02ldZ", 9 + second / 3600,
                  second / 60 % 60, second % 60);
    events += event(i % 2 ? "u" + std::to_string(i) : "", start, "");
  }
  std::string first = "u" + std::to_string(count - 1);
  events += event(first, "20200101T090000Z", "RECURRENCE-ID:20200101T090000Z\r\n") +
            event("u1", "20200101T090000Z", "RECURRENCE-ID:20200101T090000Z\r\n");
  std::string text = wrap(events);
  IcsFileScan scan;
  IcsLines lines = linesOfText(text);
  scanEvents(lines, scan);
  ASSERT_TRUE(scan.shape.plain);
  std::vector<bool> keep = eventsToRead(scan, 1717200000, 1719792000);
  ASSERT_EQ(keep.size(), count + 2);
  EXPECT_EQ(std::count(keep.begin(), keep.end() - 2, true), static_cast<long>(icsGroupLimit));
  EXPECT_FALSE(keep[0]);          // starts last
  EXPECT_TRUE(keep[count - 1]);   // starts first
  EXPECT_TRUE(keep[count]);       // the far override of a series read goes with it
  EXPECT_FALSE(keep[count + 1]);  // that of a series left out stays out
}

// Only files of one calendar's events and zones (or bare events) are read event by event.
TEST_F(IcsPartsTest, PlainShapes) {
  std::string one = event("a", "20240603T090000Z", "");
  std::string zone =
      "BEGIN:VTIMEZONE\r\nTZID:Z\r\nBEGIN:STANDARD\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
  struct Case {
    std::string text;
    bool plain;
  } cases[] = {
      {wrap(one + one), true},
      {wrap(zone + one + "BEGIN:VTODO\r\nEND:VTODO\r\n"), true},
      {one + zone + one, true},
      {wrap(one) + wrap(one), false},
      {one + wrap(one), false},
      {wrap(one) + one, false},
      {wrap("BEGIN:VTODO\r\n" + one + "END:VTODO\r\n"), false},
      {wrap(wrap(one)), false},
      {"END:VCALENDAR\r\n" + wrap(one), false},
      {wrap("BEGIN:VEVENT\r\nUID;X=\"a:b\":c\r\nEND:VEVENT\r\n"), true},
      {wrap("BEGIN:VEVENT\r\nUID;X=a\\:b:c\r\nEND:VEVENT\r\n"), false},
      // Without parameters the value is all after the first colon, whatever it holds.
      {wrap(event("urn:uuid:9b1f2c3e-1:2", "20240603T090000Z", "")), true},
      {wrap(event("a\\,b\\;c", "20240603T090000Z", "")), true},
  };
  for (const Case& c : cases) {
    IcsFileScan scan;
    IcsLines lines = linesOfText(c.text);
    scanEvents(lines, scan);
    EXPECT_EQ(scan.shape.plain, c.plain) << c.text;
  }
}

}  // namespace
