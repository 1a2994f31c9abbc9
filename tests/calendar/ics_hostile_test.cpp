// Broken and hostile files cost bounded work, never crash, and never hide the other files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ics_linux.h"
#include "ics_scan_linux.h"
#include "ics_test_support.h"

using namespace icstest;

namespace {

std::string wrap(const std::string& inside) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + inside + "END:VCALENDAR\r\n";
}

std::string event(const std::string& lines) {
  return "BEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\n";
}

class IcsHostileTest : public IcsFolderTest {
 protected:
  void SetUp() override {
    IcsFolderTest::SetUp();
    write("good.ics", wrap(event("UID:good\r\nDTSTART:20240610T120000Z\r\nSUMMARY:Good\r\n")));
  }
};

// Rules that never end or that libical could search for centuries: bounded instances, and the
// rest of the folder still comes.
TEST_F(IcsHostileTest, EndlessAndImpossibleRules) {
  write("secondly.ics", wrap(event("UID:s\r\nDTSTART:20240601T000000Z\r\nRRULE:FREQ=SECONDLY\r\n"
                                   "SUMMARY:Secondly\r\nTRANSP:TRANSPARENT\r\n")));
  const char* impossible[] = {"FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30",
                              "FREQ=MINUTELY;BYDAY=MO;BYMONTHDAY=31;BYMONTH=4",
                              "FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30",
                              "FREQ=MONTHLY;BYMONTH=4;BYMONTHDAY=31",
                              "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30",
                              "FREQ=DAILY;COUNT=2000000000",
                              "FREQ=HOURLY;INTERVAL=0"};
  int n = 0;
  for (const char* rule : impossible)
    write("impossible" + std::to_string(n++) + ".ics",
          wrap(event("UID:i\r\nDTSTART:00010101T000000Z\r\nRRULE:" + std::string(rule) +
                     "\r\nSUMMARY:Impossible\r\n")));
  auto events = search();
  EXPECT_EQ(countTitled(events, "Good"), 1u);
  EXPECT_LE(countTitled(events, "Secondly"), static_cast<size_t>(icsSeriesStepLimit));
  EXPECT_GT(countTitled(events, "Secondly"), 1000u);
  EXPECT_EQ(countTitled(events, "Impossible"), 0u);
}

// Hundreds of thousands of EXDATEs are read and applied; the series still ends on time.
TEST_F(IcsHostileTest, ManyExdates) {
  std::string lines =
      "UID:x\r\nDTSTART:20240601T090000Z\r\nRRULE:FREQ=HOURLY\r\nSUMMARY:Hourly\r\n";
  for (int i = 0; i < 300000; ++i) {
    char exdate[40];
    std::snprintf(exdate, sizeof exdate, "EXDATE:%04d0601T090000Z\r\n", 1000 + i % 9000);
    lines += exdate;
  }
  lines += "EXDATE:20240601T100000Z\r\n";
  write("exdates.ics", wrap(event(lines)));
  auto events = search();
  EXPECT_EQ(countTitled(events, "Good"), 1u);
  ASSERT_GT(countTitled(events, "Hourly"), 2u);
  EXPECT_EQ(text(events[0].startDate), "2024-06-01T11:00:00Z");
}

// Titles are handed on as valid UTF-8, whatever bytes the file holds, and bounded in size.
TEST_F(IcsHostileTest, TitlesAreValidText) {
  write("bytes.ics", wrap(event("UID:b\r\nDTSTART:20240602T100000Z\r\nSUMMARY:caf\xc3\xa9 "
                                "\xff\xfe \xe2\x82 \xed\xa0\x80 end\r\n")));
  write("long.ics", wrap(event("UID:l\r\nDTSTART:20240603T100000Z\r\nSUMMARY:" +
                               std::string(200000, 'a') + "\r\n")));
  auto events = search();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].title,
            "caf\xc3\xa9 \xef\xbf\xbd\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd "
            "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd end");
  EXPECT_EQ(events[1].title->size(), icsTitleByteLimit);
}

// A zero byte in a line that libical is given ends the text it reads: that event, and every one
// after it in the file, would be lost.
TEST_F(IcsHostileTest, ZeroBytesLoseNoEvents) {
  using namespace std::string_literals;
  write("zero.ics", wrap(event("UID:z1\r\nDTSTART:20240602T100000Z\r\nSUMMARY:zero\0byte\r\n"s) +
                         event("UID:z2\r\nDTSTART:20240603T100000Z\r\nSUMMARY:After\r\n")));
  auto events = search();
  EXPECT_EQ(countTitled(events, "Good"), 1u);
  EXPECT_EQ(countTitled(events, "zero byte"), 1u);
  EXPECT_EQ(countTitled(events, "After"), 1u);
}

// Files cut off, binary, zone definitions that would expand for ever, and things
// that are not regular files: none stops the search or hides the good file.
TEST_F(IcsHostileTest, BrokenFilesAndOddEntries) {
  // A title of 16 MiB in one line: large, but no reason to lose the event.
  write("huge.ics", wrap(event("UID:h\r\nDTSTART:20240602T100000Z\r\nSUMMARY:" +
                               std::string(size_t{16} << 20, 'x') + "\r\n")));
  std::string whole = wrap(event("UID:t\r\nDTSTART:20240602T100000Z\r\nSUMMARY:Cut\r\n"));
  for (size_t cut : {size_t{20}, size_t{50}, size_t{70}, whole.size() - 30})
    write("cut" + std::to_string(cut) + ".ics", whole.substr(0, cut));
  std::string binary;
  for (int i = 0; i < 5000; ++i) binary += static_cast<char>((i * 7919) % 256);
  write("binary.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n" + binary);
  write("zone.ics",
        wrap("BEGIN:VTIMEZONE\r\nTZID:Bomb\r\nBEGIN:STANDARD\r\nDTSTART:00010101T000000\r\n"
             "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=SECONDLY\r\n"
             "END:STANDARD\r\nEND:VTIMEZONE\r\n" +
             event("UID:z\r\nDTSTART;TZID=Bomb:20240604T100000\r\nSUMMARY:Zoned\r\n")));
  // Yearly, but with thousands of changes a year: libical would expand it for minutes.
  write("yearly-zone.ics",
        wrap("BEGIN:VTIMEZONE\r\nTZID:YearlyBomb\r\nBEGIN:STANDARD\r\n"
             "DTSTART:19000101T000000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0200\r\n"
             "RRULE:FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYMONTHDAY=1,2,3,4,5,6,7,8,9,"
             "10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28;BYHOUR=0,1,2,3,4,5,6,7,8,"
             "9,10,11,12,13,14,15,16,17,18,19,20,21,22,23\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n" +
             event("UID:y\r\nDTSTART;TZID=YearlyBomb:20240605T100000\r\nSUMMARY:Zoned\r\n")));
  std::string deep;
  for (int i = 0; i < 300000; ++i) deep += "BEGIN:VCALENDAR\r\n";
  for (int i = 0; i < 300000; ++i) deep += "END:VCALENDAR\r\n";
  write("deep.ics", wrap(deep + event("UID:d\r\nDTSTART:20240602T100000Z\r\nSUMMARY:Deep\r\n")));
  ASSERT_EQ(mkfifo((folder + "/pipe.ics").c_str(), 0600), 0);
  ASSERT_TRUE(std::filesystem::create_directory(folder + "/folder.ics"));
  auto events = search();
  EXPECT_EQ(countTitled(events, "Good"), 1u);
  EXPECT_EQ(countTitled(events, std::string(icsTitleByteLimit, 'x')), 1u);
  EXPECT_EQ(countTitled(events, "Deep"), 0u);
  ASSERT_EQ(countTitled(events, "Zoned"), 2u);
  std::vector<std::string> zoned;
  for (const Event& e : events) {
    if (e.title == "Zoned") zoned.push_back(text(e.startDate));
  }
  // An unusable zone definition leaves its times in local time.
  EXPECT_EQ(zoned, (std::vector<std::string>{"2024-06-04T14:00:00Z", "2024-06-05T14:00:00Z"}));
}

// A file beyond the size bound adds nothing, and costs no more than reading it: one larger than
// icsFileSizeLimit is not even read.
TEST_F(IcsHostileTest, BeyondTheSizeBound) {
  write("sparse.ics", wrap(event("UID:l\r\nDTSTART:20240602T100000Z\r\nSUMMARY:Too large\r\n")));
  std::filesystem::resize_file(folder + "/sparse.ics", icsFileSizeLimit + 1);
  auto events = search();
  EXPECT_EQ(countTitled(events, "Good"), 1u);
  EXPECT_EQ(countTitled(events, "Too large"), 0u);
}

// A file that is read whole (two calendars side by side) with more event lines than libical is
// given of such a file adds nothing.
TEST_F(IcsHostileTest, BeyondTheBoundOfAWholeReading) {
  std::string many;
  for (int i = 0; many.size() <= icsEssentialByteLimit; ++i)
    many +=
        event("UID:m" + std::to_string(i) + "\r\nDTSTART:20240603T100000Z\r\nSUMMARY:Too many\r\n");
  write("many.ics", wrap(many) + wrap(""));
  auto events =
      collect(at("2024-06-01T00:00:00"), at("2024-07-01T00:00:00"), {{&calendar, folder}}, 400);
  EXPECT_EQ(countTitled(events, "Good"), 1u);
  EXPECT_EQ(countTitled(events, "Too many"), 0u);
}

}  // namespace
