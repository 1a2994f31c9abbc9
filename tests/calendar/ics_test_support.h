// Helpers for the tests of the .ics event store: instants as text, collected occurrences.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ics_lines_linux.h"
#include "occurrences_linux.h"

namespace icstest {

// Local time for every test here is New York, so local, Berlin and UTC times all differ.
inline void useTestZone() {
  // The 1 overwrites any TZ already set. The setting is process-wide and stays in force for tests
  // that run later.
  setenv("TZ", "America/New_York", 1);
  tzset();
}

// The fields are read as UTC whatever TZ says, because sys_days counts days in UTC;
// "2024-06-10T13:00:00" is 13:00Z, or 09:00 in New York.
inline Instant at(const std::string& text) {
  int y, mo, d, h, mi, s;
  std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  auto day = std::chrono::sys_days(std::chrono::year(y) / mo / d);
  return std::chrono::time_point_cast<std::chrono::milliseconds>(
      day + std::chrono::hours(h) + std::chrono::minutes(mi) + std::chrono::seconds(s));
}

inline std::string text(const std::optional<Instant>& instant) {
  if (!instant) return "-";
  // Flooring, unlike truncation, keeps the time of day from going negative before 1970: one second
  // before the epoch gives 1969-12-31 and 23:59:59.
  auto day = std::chrono::floor<std::chrono::days>(*instant);
  std::chrono::year_month_day date(day);
  std::chrono::hh_mm_ss clock(std::chrono::floor<std::chrono::seconds>(*instant - day));
  char out[96];
  std::snprintf(out, sizeof out, "%04d-%02u-%02uT%02lld:%02lld:%02lldZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()),
                static_cast<long long>(clock.hours().count()),
                static_cast<long long>(clock.minutes().count()),
                static_cast<long long>(clock.seconds().count()));
  return out;
}

// One occurrence in a line: title, start, end, occurrence date, status, availability, all-day.
inline std::string row(const Event& e) {
  return e.title.value_or("(none)") + " | " + text(e.startDate) + " | " + text(e.endDate) + " | " +
         text(e.occurrenceDate) + " | " + std::to_string(e.status) + " " +
         std::to_string(e.availability) + (e.isAllDay ? " all-day" : "");
}

// Events point to the calendars named in `folders`, so those must outlive the result.
inline std::vector<Event> collect(Instant start, Instant end,
                                  const std::vector<CalendarFolder>& folders,
                                  size_t limit = SIZE_MAX) {
  std::vector<Event> events;
  searchFolders(start, end, folders, [&](const Event& e) {
    events.push_back(e);
    // The event is added before the count is tested: a limit of 3 stops at the third event, and a
    // limit of 0 still takes one.
    return events.size() < limit;
  });
  return events;
}

inline std::vector<std::string> rows(const std::vector<Event>& events) {
  std::vector<std::string> lines;
  for (const Event& e : events) lines.push_back(row(e));
  return lines;
}

// A calendar folder of its own for each test, searched for June 2024.
class IcsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    useTestZone();
    // mkdtemp writes the unique name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/ics-folder-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    folder = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  void write(const std::string& name, const std::string& content) {
    // The temporary stream closes at the end of the statement, so the content is written out
    // before a search.
    std::ofstream(folder + "/" + name, std::ios::binary) << content;
  }
  std::vector<Event> search() {
    // The bounds are UTC: in New York the search runs from 20:00 on 31 May to 20:00 on 30 June.
    return collect(at("2024-06-01T00:00:00"), at("2024-07-01T00:00:00"), {{&calendar, folder}});
  }
  static size_t countTitled(const std::vector<Event>& events, const std::string& title) {
    // An event without a title equals no string, not even an empty one.
    return static_cast<size_t>(std::count_if(events.begin(), events.end(),
                                             [&](const Event& e) { return e.title == title; }));
  }
  const Calendar calendar{"cal", "Cal", ""};
  std::string folder;
};

}  // namespace icstest
