// The work that one file may cause is counted, not timed: a file that uses it up stops at the
// same place in every reading, on any machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ics_linux.h"
#include "ics_test_support.h"

using namespace icstest;

namespace {

const Calendar calendar{"cal", "Cal", ""};

struct Reading {
  std::vector<std::vector<std::string>> instances;  // per series
  std::int64_t spent = 0;
  size_t usedUpSeries = 0;
};

Reading readAll(const std::string& file, Instant from, Instant to) {
  Reading reading;
  auto all = readIcsSeries(file, calendar, "budget.ics", from, to);
  for (IcsSeries& series : all) {
    reading.instances.emplace_back();
    while (auto next = nextOccurrence(series, from, to))
      reading.instances.back().push_back(text(next->start) + " " + text(next->end));
    reading.usedUpSeries += usedUp(series);
  }
  if (!all.empty()) reading.spent = all.front().budget->spent;
  return reading;
}

// Hourly series in a zone (conversions), and daily ones that never match (periods and days
// tested): together more work than a file may cause. Two readings give the same instances,
// and the bound is reached at the same count, just past the limit.
TEST(IcsBudgetTest, UsedUpAtTheSameCountEveryTime) {
  useTestZone();
  std::string file = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
  for (int i = 0; i < 10; ++i)
    file += "BEGIN:VEVENT\r\nUID:h" + std::to_string(i) +
            "\r\nDTSTART;TZID=Europe/Berlin:20240101T003000\r\nRRULE:FREQ=HOURLY\r\nEND:VEVENT\r\n";
  for (int i = 0; i < 20; ++i)
    file += "BEGIN:VEVENT\r\nUID:n" + std::to_string(i) +
            "\r\nDTSTART:20240101T000000Z\r\nRRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30\r\n"
            "END:VEVENT\r\n";
  file += "END:VCALENDAR\r\n";
  Instant from = at("2024-01-01T00:00:00"), to = at("2040-01-01T00:00:00");
  Reading first = readAll(file, from, to), second = readAll(file, from, to);
  ASSERT_EQ(first.instances.size(), 30u);
  size_t given = 0;
  for (const auto& series : first.instances) given += series.size();
  // Cut by the file's bound, not by the bound of each series.
  EXPECT_GT(given, 100000u);
  EXPECT_LT(given, 10u * static_cast<size_t>(icsSeriesStepLimit));
  EXPECT_EQ(first.usedUpSeries, 30u);
  EXPECT_GE(first.spent, icsFileWorkLimit);
  EXPECT_LT(first.spent, icsFileWorkLimit + 100000);
  EXPECT_EQ(second.spent, first.spent);
  EXPECT_EQ(second.instances, first.instances);
}

// Times in a zone past the years that libical expands zones to cost milliseconds each to read,
// wherever the file gives them: each is paid from the file's work, and reading stops once that
// is spent, so that such a file ends as soon as one whose rules spend it.
TEST(IcsBudgetTest, FarZonedTimesAreCountedWhereverRead) {
  useTestZone();
  const std::string zoned = ";TZID=Europe/Berlin:";
  auto many = [&](const std::string& name, const std::string& tail) {
    std::string lines;
    for (int day = 1; day <= 28; ++day)
      for (int hour = 0; hour < 8; ++hour)
        lines += name + zoned + "299901" + (day < 10 ? "0" : "") + std::to_string(day) + "T0" +
                 std::to_string(hour) + "0000" + tail + "\r\n";
    return lines;
  };
  std::string start = "DTSTART" + zoned + "29990101T090000\r\n";
  struct Case {
    const char* what;
    std::string events;  // of one UID
  } cases[] = {
      {"RDATEs", "BEGIN:VEVENT\r\nUID:r\r\n" + start + many("RDATE", "") + "END:VEVENT\r\n"},
      {"EXDATEs", "BEGIN:VEVENT\r\nUID:x\r\n" + start + "RRULE:FREQ=DAILY;COUNT=2\r\n" +
                      many("EXDATE", "") + "END:VEVENT\r\n"},
      {"overrides",
       [&] {
         std::string events = "BEGIN:VEVENT\r\nUID:o\r\n" + start + "END:VEVENT\r\n";
         std::string ids = many("RECURRENCE-ID", "");
         for (size_t at = 0, end; (end = ids.find("\r\n", at)) != std::string::npos; at = end + 2)
           events += "BEGIN:VEVENT\r\nUID:o\r\n" + start + ids.substr(at, end - at) +
                     "\r\nEND:VEVENT\r\n";
         return events;
       }()},
  };
  Instant from = at("2999-01-01T00:00:00"), to = at("2999-02-01T00:00:00");
  for (const Case& c : cases) {
    Reading reading = readAll("BEGIN:VCALENDAR\r\n" + c.events + "END:VCALENDAR\r\n", from, to);
    EXPECT_GE(reading.spent, icsFileWorkLimit) << c.what;
    // Stopped within a few times of the bound's last step.
    EXPECT_LT(reading.spent, icsFileWorkLimit + 20'000'000) << c.what;
  }
}

}  // namespace
