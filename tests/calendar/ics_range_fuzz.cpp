// Fuzzing whether answers depend on the range asked: for any file and range, the occurrences
// found for a part of the range must be exactly those found for the whole range, cut to the
// part. The last four bytes of the input choose the range and the part; the whole input is the
// file, so that the calendar files of the corpus are read as they stand.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "ics_linux.h"

namespace {

using std::chrono::days;
using std::chrono::seconds;

struct Seen {
  Instant start, end, occurrence;
  std::string title;
  long status, availability;
  bool allDay;
  bool operator==(const Seen& other) const {
    return std::tie(start, end, occurrence, title, status, availability, allDay) ==
           std::tie(other.start, other.end, other.occurrence, other.title, other.status,
                    other.availability, other.allDay);
  }
};

// Each event's occurrences overlapping [from, to), in its own order. False when the answer
// says nothing about the property: an event that used up its bounded work (which ends it where
// the file's work runs out, whatever the range) or that has more occurrences than an answer
// ever gives.
bool occurrences(const std::string& text, Instant from, Instant to,
                 std::vector<std::vector<Seen>>& found) {
  static const Calendar calendar{"fuzz", "Fuzz", ""};
  for (IcsSeries& series : readIcsSeries(text, calendar, "fuzz.ics", from, to)) {
    found.emplace_back();
    while (auto next = nextOccurrence(series, from, to)) {
      if (found.back().size() >= 400) return false;
      const Event& e = occurrenceEvent(series, *next);
      found.back().push_back({*e.startDate, *e.endDate, *e.occurrenceDate, e.title.value_or(""),
                              e.status, e.availability, e.isAllDay});
    }
    if (usedUp(series)) return false;
  }
  return true;
}

// The date of the first DTSTART value in the text, read loosely.
std::optional<Instant> firstStart(const std::string& text) {
  size_t at = text.find("DTSTART");
  if (at == std::string::npos) return std::nullopt;
  at = text.find(':', at);
  if (at == std::string::npos || at + 9 > text.size()) return std::nullopt;
  int value[8];
  for (int i = 0; i < 8; ++i) {
    char c = text[at + 1 + static_cast<size_t>(i)];
    if (c < '0' || c > '9') return std::nullopt;
    value[i] = c - '0';
  }
  std::chrono::year_month_day date{
      std::chrono::year(value[0] * 1000 + value[1] * 100 + value[2] * 10 + value[3]),
      std::chrono::month(static_cast<unsigned>(value[4] * 10 + value[5])),
      std::chrono::day(static_cast<unsigned>(value[6] * 10 + value[7]))};
  if (!date.ok()) return std::nullopt;
  return Instant{std::chrono::sys_days(date)};
}

bool overlaps(const Seen& seen, Instant from, Instant to) {
  return seen.start < to && (seen.end > from || seen.start >= from);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static const bool zoned = (setenv("TZ", "America/New_York", 1), tzset(), true);
  (void)zoned;
  if (size < 4) return 0;
  const std::uint8_t* pick = data + size - 4;
  std::string text(reinterpret_cast<const char*>(data), size);
  // A range of up to about four months in the six years from the first DTSTART of the file
  // (where its events are; else from 1995), and a part of it that starts and ends at any second.
  Instant from =
      firstStart(text).value_or(Instant{std::chrono::sys_days(std::chrono::year(1995) / 1 / 1)}) +
      days(pick[0] * 9 - 10);
  Instant to = from + days(1 + pick[1] / 2);
  auto span = std::chrono::duration_cast<seconds>(to - from).count();
  Instant partFrom = from + seconds(span * pick[2] / 256);
  auto rest = std::chrono::duration_cast<seconds>(to - partFrom).count();
  Instant partTo = partFrom + seconds(std::max<std::int64_t>(1, rest * (pick[3] + 1) / 256));
  std::vector<std::vector<Seen>> whole, part;
  if (!occurrences(text, from, to, whole)) {
    // Where used-up work or the answer's size ends it depends on the file alone: the same
    // answer every time.
    std::vector<std::vector<Seen>> again;
    occurrences(text, from, to, again);
    if (!(again == whole)) std::abort();
    return 0;
  }
  if (!occurrences(text, partFrom, partTo, part)) return 0;
  if (whole.size() != part.size()) std::abort();
  for (size_t i = 0; i < whole.size(); ++i) {
    std::vector<Seen> cut;
    for (const Seen& seen : whole[i])
      if (overlaps(seen, partFrom, partTo)) cut.push_back(seen);
    if (!(cut == part[i])) std::abort();
  }
  return 0;
}
