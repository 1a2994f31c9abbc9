// The real calendar-reader over a generated export: one file of many UIDs answers as the same
// events in files of their own, a file cut short keeps its complete events, and hostile files
// beside it take none of its events away. Every run leaves standard error empty.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "export_fixture.h"
#include "reader_fixture.h"

namespace {

using exportfixture::EventGroup;
using nlohmann::json;

constexpr size_t entryLimit = 400;

struct Range {
  const char* start;
  const char* end;
};

// A week, a month and more (all below the limit), and a year (at it).
const Range ranges[] = {
    {"2024-06-10T00:00:00Z", "2024-06-17T00:00:00Z"},
    {"2024-06-01T00:00:00Z", "2024-07-01T00:00:00Z"},
    {"2024-05-25T00:00:00Z", "2024-06-20T12:00:00+02:00"},
    {"2024-01-01T00:00:00Z", "2025-01-01T00:00:00Z"},
};

// One entry in a line: start, end, title, all-day, availability, and the event identifier past
// the hash of the calendar and the file, with the occurrence. Lines sort by start.
using Entry = std::string;

std::vector<Entry> entries(const json& events) {
  std::vector<Entry> out;
  for (const json& e : events) {
    std::string id = e["id"];
    out.push_back(e["start"].get<std::string>() + " | " + e.value("end", "-") + " | " +
                  e["title"].get<std::string>() + " | " + (e["allDay"] ? "all-day" : "timed") +
                  " | " + e["availability"].get<std::string>() + " | " +
                  id.substr(id.find('/') + 1));
  }
  return out;
}

std::string startOf(const Entry& entry) {
  return entry.substr(0, entry.find(' '));
}

class ExportProcessTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // All-day and floating events are read in the zone that the reader inherits.
    setenv("TZ", "America/New_York", 1);
  }
  // The entries of one calendar for one range, checked for the contract on the way: exit
  // status 0, nothing on standard error, one JSON object.
  std::vector<Entry> ask(const std::string& calendar, const Range& range) {
    std::string request = json{
        {"cmd", "events"},
        {"start", range.start},
        {"end", range.end},
        {"calendarIds",
         {calendar}}}.dump();
    testsupport::ProcessResult result = runReader(request, path("data"));
    expectCleanAnswer(result);
    json answer = json::parse(result.out, nullptr, false);
    EXPECT_EQ(answer.value("ok", false), true) << result.out;
    return answer.contains("events") ? entries(answer["events"]) : std::vector<Entry>{};
  }
  void writeCalendar(const std::string& calendar, const std::string& name,
                     const std::string& text) const {
    writeFile("data/calendars/" + calendar + "/" + name, text);
  }
  const std::vector<EventGroup> groups = exportfixture::exportGroups(120);
  const std::string whole = exportfixture::exportFile(groups);
};

std::vector<Entry> sorted(std::vector<Entry> list) {
  std::sort(list.begin(), list.end());
  return list;
}

bool byStart(const std::vector<Entry>& list) {
  return std::is_sorted(list.begin(), list.end(),
                        [](const Entry& a, const Entry& b) { return startOf(a) < startOf(b); });
}

// Below the limit, one file answers with the entries of the same events in a file per UID;
// at the limit, with those that start before the last start given (entries of equal start may
// stand in either order, and the limit may fall among them).
TEST_F(ExportProcessTest, OneFileAnswersAsFilesPerUid) {
  writeCalendar("one", "export.ics", whole);
  for (const EventGroup& g : groups)
    writeCalendar("split", g.uid + ".ics", exportfixture::groupFile(g));
  size_t belowLimit = 0;
  for (const Range& range : ranges) {
    std::vector<Entry> one = ask("one", range), split = ask("split", range);
    EXPECT_TRUE(byStart(one) && byStart(split)) << range.start;
    if (one.size() < entryLimit) {
      EXPECT_EQ(sorted(one), sorted(split)) << range.start << " " << range.end;
      belowLimit += one.size() > 100;
      continue;
    }
    ASSERT_EQ(one.size(), entryLimit);
    ASSERT_EQ(split.size(), entryLimit);
    std::string last = startOf(one.back());
    EXPECT_EQ(startOf(split.back()), last);
    auto before = [&](std::vector<Entry> list) {
      std::erase_if(list, [&](const Entry& e) { return startOf(e) >= last; });
      return sorted(list);
    };
    EXPECT_EQ(before(one), before(split));
    EXPECT_GT(before(one).size(), entryLimit - 10);
  }
  // The fixture is large enough to tell: ranges with many entries below the limit.
  EXPECT_EQ(belowLimit, 2u);
}

// A file cut short (as one being written) answers as the file of its complete events: what
// stood before the last END:VEVENT that it holds, with the calendar's end. The cuts fall
// between lines, within them and within folded ones, but not within an END line (libical ends
// a component at a cut "END:VEV" too).
TEST_F(ExportProcessTest, CutShortKeepsItsCompleteEvents) {
  std::vector<size_t> cuts;
  for (size_t at = whole.find("BEGIN:VEVENT"), n = 0; at != std::string::npos;
       at = whole.find("BEGIN:VEVENT", at + 1), ++n) {
    if (n % 23 != 4) continue;
    size_t end = whole.find("END:VEVENT\r\n", at);
    cuts.insert(cuts.end(), {at, at + 30, end, end + 12});
  }
  size_t folded = whole.find("\r\n ", whole.size() / 2);
  cuts.insert(cuts.end(), {folded + 1, folded + 3, whole.size() - 5});
  for (size_t cut : cuts) {
    std::string text = whole.substr(0, cut);
    size_t complete = text.rfind("END:VEVENT\r\n");
    std::string kept = complete == std::string::npos ? text.substr(0, whole.find("BEGIN:VEVENT"))
                                                     : text.substr(0, complete + 12);
    std::string name = std::to_string(cut);
    writeCalendar("cut" + name, "export.ics", text);
    writeCalendar("kept" + name, "export.ics", kept + "END:VCALENDAR\r\n");
    for (const Range& range : {ranges[1], ranges[3]}) {
      std::vector<Entry> cutAnswer = ask("cut" + name, range);
      EXPECT_EQ(cutAnswer, ask("kept" + name, range)) << "cut at " << cut << " " << range.start;
    }
  }
}

// Hostile files beside the export, in its calendar: each stays bounded, and every entry of the
// export is still given, in its order.
TEST_F(ExportProcessTest, HostileFilesTakeNothingFromTheExport) {
  writeCalendar("alone", "export.ics", whole);
  writeCalendar("mixed", "export.ics", whole);
  auto file = [](const std::string& inside) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + inside + "END:VCALENDAR\r\n";
  };
  auto event = [](const std::string& lines) {
    return "BEGIN:VEVENT\r\n" + lines + "TRANSP:TRANSPARENT\r\nEND:VEVENT\r\n";
  };
  writeCalendar("mixed", "a-endless.ics",
                file(event("UID:s\r\nDTSTART:20240101T000000Z\r\nRRULE:FREQ=SECONDLY\r\n")));
  writeCalendar("mixed", "b-impossible.ics",
                file(event("UID:i\r\nDTSTART:00010101T000000Z\r\n"
                           "RRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\n")));
  writeCalendar("mixed", "c-zone.ics",
                file("BEGIN:VTIMEZONE\r\nTZID:Bomb\r\nBEGIN:STANDARD\r\n"
                     "DTSTART:00010101T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\n"
                     "RRULE:FREQ=SECONDLY\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n" +
                     event("UID:z\r\nDTSTART;TZID=Bomb:20240604T100000\r\n")));
  std::string exdates = "UID:x\r\nDTSTART:20240601T090000Z\r\nRRULE:FREQ=HOURLY\r\n";
  for (int i = 0; i < 200000; ++i)
    exdates += "EXDATE;TZID=Europe/Berlin:" + std::to_string(1000 + i % 1030) + "0601T090000\r\n";
  writeCalendar("mixed", "d-exdates.ics", file(event(exdates)));
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "BEGIN:VCALENDAR\r\n";
  writeCalendar("mixed", "e-deep.ics", file(deep + event("UID:d\r\nDTSTART:20240602T100000Z\r\n")));
  std::string binary = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n";
  for (int i = 0; i < 100000; ++i) binary += static_cast<char>((i * 7919) % 256);
  writeCalendar("mixed", "f-binary.ics", binary);
  writeCalendar("mixed", "g-line.ics",
                file(event("UID:l\r\nDTSTART:20240602T100000Z\r\nSUMMARY:" +
                           std::string(size_t{20} << 20, 'x') + "\r\n")));
  std::string many;
  while (many.size() < (size_t{20} << 20))
    many += event("UID:m" + std::to_string(many.size()) + "\r\nDTSTART:20200603T100000Z\r\n");
  writeCalendar("mixed", "h-many.ics", file(many));
  writeCalendar("mixed", "i-cut.ics", whole.substr(0, whole.size() / 3));
  ASSERT_EQ(mkfifo(path("data/calendars/mixed/j-pipe.ics").c_str(), 0600), 0);
  for (const Range& range : {ranges[0], ranges[1]}) {
    std::vector<Entry> alone = ask("alone", range), mixed = ask("mixed", range);
    // The export's entries, in order, among the others (the cut copy gives some of them again).
    std::vector<Entry> fromExport;
    for (size_t i = 0, j = 0; i < mixed.size() && j < alone.size(); ++i) {
      if (mixed[i] == alone[j]) fromExport.push_back(alone[j++]);
    }
    EXPECT_EQ(fromExport, alone) << range.start;
  }
}

}  // namespace
