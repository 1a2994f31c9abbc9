// A cheap look at an iCalendar text, before any full parse: the span of time that its events
// can possibly touch, so that files far from a requested range are passed over unparsed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ics_shape_linux.h"

struct IcsLines;

// Seconds since 1970-01-01 00:00 UTC.
using ScanSeconds = std::int64_t;

inline constexpr ScanSeconds scanUnbounded = INT64_MAX / 4;

// Real calendar files nest three or four components deep.
inline constexpr int icsNestingLimit = 100;

// The longest content line, folds included, handed to libical, whose parse time grows with the
// square of a line's length; titles are cut far shorter anyway.
inline constexpr size_t icsLineByteLimit = size_t{256} << 10;
// The same for a line's text, its CRLF end left out: essentialText cuts a longer line there, and
// the scan takes it for unreadable.
inline constexpr size_t icsLineTextLimit = icsLineByteLimit - 2;

// The most that libical is given of a file read whole (one whose shape does not let its events
// be read one by one, see ics_parts_linux.h). Such files of real calendar programs keep far less
// once descriptions and attachments are left out; libical parses this much in about a second.
inline constexpr size_t icsEssentialByteLimit = size_t{16} << 20;

// The span of one file's events. `earliest` is at or before the start of every occurrence,
// `latest` at or after the end of every occurrence, whatever zone the times turn out to be in.
struct ScanBounds {
  bool hasEvents = false;  // false: the text holds no VEVENT at all
  ScanSeconds earliest = -scanUnbounded;
  ScanSeconds latest = scanUnbounded;
};

// The span of one VEVENT, as ScanBounds (before the file's zones widen it), and its UID.
struct IcsEventSpan {
  ScanSeconds earliest = -scanUnbounded;
  ScanSeconds latest = scanUnbounded;
  std::uint64_t uid = 0;  // icsUidKey of its first UID; 0: none
  bool complete = false;  // its END was read
};

// What the scan finds in one file: each VEVENT's span in the order of the file, how far the
// file's own zones may move times, and its shape. A UID that cannot be read with certainty
// makes the shape not plain.
struct IcsFileScan {
  std::vector<IcsEventSpan> events;
  ScanSeconds zoneReach = 0;
  IcsShape shape;
};

// Reads `lines` into `scan` (cleared first; its memory is reused).
void scanEvents(IcsLines& lines, IcsFileScan& scan);
// The span of the file (as scanBounds gives it), and of its event `index`, widened by the zones.
ScanBounds fileBounds(const IcsFileScan& scan);
ScanBounds eventBounds(const IcsFileScan& scan, size_t index);

// Reads the DTSTART, DTEND, DURATION, RRULE, RDATE and RECURRENCE-ID lines of every VEVENT in
// `text` without parsing the rest. Anything it cannot read with certainty (an unknown value
// form, a rule without UNTIL, an event without DTSTART, an override of this and the future
// instances) widens the bounds to unbounded on that side, so the result is always safe to skip
// a file by. Never fails.
ScanBounds scanBounds(std::string_view text);
// The same over lines being read (see ics_lines_linux.h).
ScanBounds scanBounds(IcsLines& lines);

// `text` with only what the store reads from it: inside each VEVENT the lines of UID, DTSTART,
// DTEND, DURATION, RRULE, RDATE, EXDATE, RECURRENCE-ID, SUMMARY, STATUS, TRANSP and
// X-MICROSOFT-CDO-BUSYSTATUS; nested components such as VALARM and every other event property
// are left out, and so is a VTIMEZONE whose TZID `zoneKnown` says is known elsewhere; outside
// events only the VCALENDAR lines and the other VTIMEZONEs stay. Makes the full parse cheaper and
// keeps large descriptions and attachments away from it. Lines are given with their folds joined
// and a CRLF end, whatever their ends were, and zero bytes as spaces; empty lines and lines that
// start with white space or a zero byte are left out; a line longer than icsLineByteLimit is cut
// there. A text whose kept components nest deeper than icsNestingLimit gives the empty text:
// libical frees components recursively, and thousands of levels would overflow the stack. So does a
// text whose kept lines come to more than icsEssentialByteLimit, or whose lines could not be read
// to their end. A text cut short is closed after its last complete event, zone or calendar.
std::string essentialText(std::string_view text, bool (*zoneKnown)(const std::string& tzid));
// Whether an event's line of this name is one of those that the store reads (above).
bool icsEssentialName(std::string_view name);
std::string essentialText(IcsLines& lines, bool (*zoneKnown)(const std::string& tzid));
