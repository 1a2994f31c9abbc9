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

}  // namespace
