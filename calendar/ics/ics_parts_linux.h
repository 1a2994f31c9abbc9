// A file read event by event: of a file whose shape is plain (one calendar's events and
// zones), only the events that may touch the range are read, with the other events of their
// UIDs (a series and its overrides) and the zones they name, one UID at a time. So the work and
// the memory follow the answer, not the file.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ics_dates_linux.h"
#include "ics_linux.h"
#include "ics_scan_linux.h"

struct IcsExtract;

// An instant as the scan's seconds, rounded down or (`up`) up.
inline ScanSeconds scanSecondsOf(Instant at, bool up) {
  return (up ? std::chrono::ceil<std::chrono::seconds>(at)
             : std::chrono::floor<std::chrono::seconds>(at))
      .time_since_epoch()
      .count();
}

// The events of one UID (or one event without UID), ready for libical.
struct IcsPart {
  ScanSeconds earliest = 0;              // at or before every occurrence of its events in the range
  std::string text;                      // a calendar of its events and the zones they name
  std::vector<size_t> indexes;           // the place in the file of each of its VEVENTs, in order
  std::vector<IcsWrittenDates> written;  // the EXDATEs that each of them leaves out of `text`
};

// The most UIDs (series with their overrides, or events without UID) of one file read for one
// search: a hostile file of a million tiny events in one week stays bounded in memory. Those that
// can start first are read; an answer holds at most 400 entries, so no real file comes near.
inline constexpr size_t icsGroupLimit = 20000;

// Which events of the file that `scan` read (plain shape) to read for [from, to): those whose
// span touches it, and every event that shares a UID with one of them (of icsGroupLimit UIDs at
// most). Complete events only.
std::vector<bool> eventsToRead(const IcsFileScan& scan, ScanSeconds from, ScanSeconds to);

// The earliest start that the events to read for [from, to) can have when they make one part
// (one UID's events, or one event without UID); none when they make several or none.
std::optional<ScanSeconds> onePartEarliest(const IcsFileScan& scan, ScanSeconds from,
                                           ScanSeconds to);

// The parts of the events in `extract` (taken from it), earliest first (then by place).
std::vector<IcsPart> partsOf(const IcsFileScan& scan, IcsExtract& extract, ScanSeconds from,
                             ScanSeconds to);

// The series of one part, as readIcsSeries gives them, the events counted by their places in
// the file and given the EXDATEs in `written` (by the same order). `places` gets each series' place
// in the order of the file: its event's place, and for a window of a series after every event.
std::vector<IcsSeries> readIcsPart(const std::string& text, const Calendar& calendar,
                                   std::string_view fileName, const std::vector<size_t>& indexes,
                                   const std::vector<IcsWrittenDates>& written,
                                   const std::shared_ptr<IcsFileBudget>& budget, Instant start,
                                   Instant end, std::vector<std::uint64_t>& places);

// The same for a whole file that is read at once (one whose shape is not plain).
std::vector<IcsSeries> readIcsWhole(IcsLines& lines, const Calendar& calendar,
                                    std::string_view fileName,
                                    const std::shared_ptr<IcsFileBudget>& budget, Instant start,
                                    Instant end, std::vector<std::uint64_t>& places);

// A text read as the store reads a file: event by event when its shape allows, else whole.
// The series of every part, in the order of the file's parts.
std::vector<IcsSeries> readIcsEvents(const std::string& text, const Calendar& calendar,
                                     std::string_view fileName, Instant start, Instant end);
// The same with the file's budget, and the places of its series (readIcsPart).
std::vector<IcsSeries> readIcsEvents(std::string_view text, const Calendar& calendar,
                                     std::string_view fileName,
                                     const std::shared_ptr<IcsFileBudget>& budget, Instant start,
                                     Instant end, std::vector<std::uint64_t>& places);
