// Fuzzing the scan against the full reading: for any file and any range, every occurrence that
// the full expansion finds in the range must lie within the span that the scan gives the file,
// and must be found as well when the file is read event by event, as the store reads it: only
// the events whose spans touch the range, with the other events of their UIDs. Else the store
// would pass over the file or an event, or merge it too late and lose the occurrence.
//
// Input: a first line with the range, two stamps YYYYMMDDTHHMMSS apart by one character
// (unreadable: 1990 to 2040), then the calendar file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "ics_linux.h"
#include "ics_parts_linux.h"
#include "ics_scan_linux.h"

namespace {

using std::chrono::seconds;

std::optional<Instant> stamp(std::string_view text) {
  int y, mo, d, h, mi, s;
  std::string copy(text.substr(0, 15));
  if (copy.size() != 15 ||
      std::sscanf(copy.c_str(), "%4d%2d%2dT%2d%2d%2d", &y, &mo, &d, &h, &mi, &s) != 6)
    return std::nullopt;
  std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(unsigned(mo)),
                                   std::chrono::day(unsigned(d))};
  if (!date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return Instant(std::chrono::sys_days(date) + std::chrono::hours(h) + std::chrono::minutes(mi) +
                 seconds(s));
}

ScanSeconds secondsOf(Instant at, bool up) {
  return (up ? std::chrono::ceil<seconds>(at) : std::chrono::floor<seconds>(at))
      .time_since_epoch()
      .count();
}

[[noreturn]] void fail(const char* what, Instant start, Instant end, const ScanBounds& bounds) {
  std::fprintf(stderr, "%s: occurrence %lld..%lld, scan %lld..%lld (events %d)\n", what,
               static_cast<long long>(secondsOf(start, false)),
               static_cast<long long>(secondsOf(end, true)),
               static_cast<long long>(bounds.earliest), static_cast<long long>(bounds.latest),
               bounds.hasEvents);
  std::abort();
}

using Seen = std::tuple<Instant, Instant, Instant, std::string, long, long, bool, std::string>;

// The occurrences of `all` in [from, to), sorted; false when a series used up its bounded work
// (which ends it wherever that happens, so the two readings may differ there).
bool occurrences(std::vector<IcsSeries> all, Instant from, Instant to, std::vector<Seen>& found) {
  for (IcsSeries& series : all) {
    for (int taken = 0; taken < 1000; ++taken) {
      auto next = nextOccurrence(series, from, to);
      if (!next) break;
      const Event& e = occurrenceEvent(series, *next);
      found.emplace_back(*e.startDate, *e.endDate, *e.occurrenceDate, e.title.value_or(""),
                         e.status, e.availability, e.isAllDay, e.eventIdentifier.value_or(""));
    }
    if (usedUp(series)) return false;
  }
  std::sort(found.begin(), found.end());
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static const bool zoned = (setenv("TZ", "America/New_York", 1), tzset(), true);
  (void)zoned;
  static const Calendar calendar{"fuzz", "Fuzz", ""};
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t lineEnd = std::min(input.find('\n'), input.size());
  std::string_view range = input.substr(0, lineEnd);
  std::string text(input.substr(std::min(lineEnd + 1, input.size())));
  Instant from(std::chrono::sys_days(std::chrono::year(1990) / 1 / 1));
  Instant to(std::chrono::sys_days(std::chrono::year(2040) / 1 / 1));
  auto first = stamp(range), second = range.size() > 16 ? stamp(range.substr(16)) : std::nullopt;
  if (first && second && *first < *second) from = *first, to = *second;

  ScanBounds bounds = scanBounds(text);
  for (IcsSeries& series : readIcsSeries(text, calendar, "fuzz.ics", from, to)) {
    for (int taken = 0; taken < 1000; ++taken) {
      auto next = nextOccurrence(series, from, to);
      if (!next) break;
      // The store keeps a file whose span reaches the range, and merges it before the first
      // occurrence that starts at or after the span's start.
      if (!bounds.hasEvents) fail("no events seen", next->start, next->end, bounds);
      if (secondsOf(next->start, false) < bounds.earliest)
        fail("starts before the span", next->start, next->end, bounds);
      if (secondsOf(next->end, true) > bounds.latest)
        fail("ends after the span", next->start, next->end, bounds);
    }
  }
  std::vector<Seen> whole, byEvent;
  if (!occurrences(readIcsSeries(text, calendar, "fuzz.ics", from, to), from, to, whole) ||
      !occurrences(readIcsEvents(text, calendar, "fuzz.ics", from, to), from, to, byEvent))
    return 0;
  if (!std::includes(byEvent.begin(), byEvent.end(), whole.begin(), whole.end())) {
    std::fprintf(stderr, "an occurrence of the whole reading is missing event by event\n");
    std::abort();
  }
  return 0;
}
