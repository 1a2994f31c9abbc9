// Floating times and dates in local time around changes of summer time: a wall time that occurs
// twice is the first, one that the change skips is read with the offset before it, whatever
// was read before in the process.
#include <gtest/gtest.h>

#include "ics_linux.h"
#include "ics_test_support.h"

using namespace icstest;

namespace {

const Calendar calendar{"cal", "Cal", ""};

std::string eventLines(const std::string& uid, const std::string& start) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\n" + start + "\r\nEND:VEVENT\r\n";
}

// The start of every event of the file, in file order.
std::vector<std::string> starts(const std::string& events) {
  std::string file = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + events + "END:VCALENDAR\r\n";
  std::vector<std::string> found;
  Instant from = at("1990-01-01T00:00:00"), to = at("2040-01-01T00:00:00");
  for (IcsSeries& series : readIcsSeries(file, calendar, "local.ics", from, to)) {
    while (auto next = nextOccurrence(series, from, to)) found.push_back(text(next->start));
  }
  return found;
}

class IcsLocalTimeTest : public ::testing::Test {
 protected:
  void TearDown() override { useTestZone(); }
  static void useZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
};

// Each wall time alone in its file, after a summer event and after a winter event in the same
// file: the C library's mktime reads a repeated wall time by the offset of its previous call.
TEST_F(IcsLocalTimeTest, SameInstantWhateverWasReadBefore) {
  struct Case {
    const char* zone;
    const char* start;
    const char* expected;
  } cases[] = {
      // Berlin: 02:00 to 03:00 repeats on 27 October 2024, the first is summer time (+2).
      {"Europe/Berlin", "DTSTART:20241027T023000", "2024-10-27T00:30:00Z"},
      {"Europe/Berlin", "DTSTART:20241027T020000", "2024-10-27T00:00:00Z"},
      {"Europe/Berlin", "DTSTART:20241027T030000", "2024-10-27T02:00:00Z"},
      // Skipped on 31 March 2024: read with the offset before (+1), so 02:30 is 03:30.
      {"Europe/Berlin", "DTSTART:20240331T023000", "2024-03-31T01:30:00Z"},
      // Havana turns its clocks from 01:00 back to 00:00: midnight of 3 November repeats.
      {"America/Havana", "DTSTART;VALUE=DATE:20241103", "2024-11-03T04:00:00Z"},
      {"America/Havana", "DTSTART:20241103T003000", "2024-11-03T04:30:00Z"},
      // and from 00:00 on to 01:00 on 10 March: that midnight is read with the offset before.
      {"America/Havana", "DTSTART;VALUE=DATE:20240310", "2024-03-10T05:00:00Z"},
      {"America/Havana", "DTSTART;VALUE=DATE:20240311", "2024-03-11T04:00:00Z"},
  };
  for (const Case& c : cases) {
    useZone(c.zone);
    std::string target = eventLines("target", c.start);
    for (const char* before : {"", "DTSTART:20240701T120000", "DTSTART:20240115T120000",
                               "DTSTART;VALUE=DATE:20240701", "DTSTART;VALUE=DATE:20240115"}) {
      std::string events = *before ? eventLines("before", before) + target : target;
      auto found = starts(events);
      ASSERT_FALSE(found.empty()) << c.start;
      EXPECT_EQ(found.back(), c.expected) << c.zone << " " << c.start << " after " << before;
    }
  }
}

// A daily floating series across the repeated hour and the skipped one keeps its rule: each
// instance the first reading of its wall time.
TEST_F(IcsLocalTimeTest, FloatingSeriesAcrossChanges) {
  useZone("Europe/Berlin");
  auto found = starts(eventLines("s", "DTSTART:20241026T023000\r\nRRULE:FREQ=DAILY;COUNT=3") +
                      eventLines("t", "DTSTART:20240330T023000\r\nRRULE:FREQ=DAILY;COUNT=3"));
  std::vector<std::string> expected = {
      "2024-10-26T00:30:00Z", "2024-10-27T00:30:00Z", "2024-10-28T01:30:00Z",
      "2024-03-30T01:30:00Z", "2024-03-31T01:30:00Z", "2024-04-01T00:30:00Z",
  };
  EXPECT_EQ(found, expected);
}

}  // namespace
