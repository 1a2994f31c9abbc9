// Fuzzing the reading of one .ics file: the scan, the parse and the walk of every event.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "ics_linux.h"
#include "ics_scan_linux.h"

// Runs the bounds scan for crashes alone, then walks each series the reader returns and aborts on
// an event that ends before it starts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // Set once per process, before any parsing, so that local times do not depend on the machine's
  // own zone.
  static const bool zoned = (setenv("TZ", "America/New_York", 1), tzset(), true);
  (void)zoned;
  static const Calendar calendar{"fuzz", "Fuzz", ""};
  std::string text(reinterpret_cast<const char*>(data), size);
  scanBounds(text);
  auto from = std::chrono::sys_days(std::chrono::year(1990) / 1 / 1);
  auto to = std::chrono::sys_days(std::chrono::year(2040) / 1 / 1);
  Instant start(from), end(to);
  for (IcsSeries& series : readIcsSeries(text, calendar, "fuzz.ics", start, end)) {
    // A daily rule without end would otherwise give some 18,000 occurrences in these fifty years.
    for (int taken = 0; taken < 500; ++taken) {
      auto next = nextOccurrence(series, start, end);
      if (!next) break;
      const Event& event = occurrenceEvent(series, *next);
      if (event.endDate < event.startDate) std::abort();
    }
  }
  return 0;
}
