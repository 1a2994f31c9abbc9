#include "ics_scan_linux.h"

#include "ics_lines_linux.h"
#include "ics_scan_values_linux.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

// The scan reads wall times as if they were UTC. Any zone of the system, the local one included,
// is at most a day away from that reading, so two days of slack on each side keep the bounds
// safe; a file's own zone definitions may reach further, and widen them by as much.

namespace {

constexpr ScanSeconds day = 86400;
constexpr ScanSeconds slack = 2 * day;

struct EventScan {
  std::optional<ScanSeconds> start, end, duration;
  bool startIsDate = false;
  bool hasRule = false;
  bool ruleUnbounded = false;
  ScanSeconds ruleUntil = -scanUnbounded;  // the latest UNTIL
  ScanSeconds ruleSpan = 0;                // the longest reach of a counted rule from DTSTART
  std::optional<ScanSeconds> rdateFirst, rdateLast, rdatePeriodEnd;
  bool unknown = false;
  std::uint64_t uid = 0;
  bool uidSeen = false;
};

// The names that the scan reads; every other line is passed over without a copy. The first
// letter decides most lines without a comparison, and each name is compared once per line.
enum class ScanName : unsigned char {
  other,
  begin,
  end,
  uid,
  start,
  endTime,
  duration,
  rule,
  dates,
  recurrenceId,
  zoneOffset
};

constexpr IcsNamePattern beginName = icsNamePattern("BEGIN"), endName = icsNamePattern("END"),
                         uidName = icsNamePattern("UID"), startName = icsNamePattern("DTSTART"),
                         endTimeName = icsNamePattern("DTEND"),
                         durationName = icsNamePattern("DURATION"),
                         ruleName = icsNamePattern("RRULE"), datesName = icsNamePattern("RDATE"),
                         recurrenceIdName = icsNamePattern("RECURRENCE-ID"),
                         offsetFromName = icsNamePattern("TZOFFSETFROM"),
                         offsetToName = icsNamePattern("TZOFFSETTO");

// The name of `line` when it is one that the scan reads, setting `nameEnd`; the names of DTSTART,
// DTEND, DURATION, RRULE, RDATE, RECURRENCE-ID and UID only `inEvent`.
ScanName scanName(std::string_view line, bool inEvent, size_t& nameEnd) {
  if (line.empty()) return ScanName::other;
  auto is = [&](const IcsNamePattern& name) { return icsNameIs(line, name, nameEnd); };
  switch (line[0] | 0x20) {
    case 'b':
      return is(beginName) ? ScanName::begin : ScanName::other;
    case 'e':
      return is(endName) ? ScanName::end : ScanName::other;
    case 't':
      return is(offsetFromName) || is(offsetToName) ? ScanName::zoneOffset : ScanName::other;
    case 'u':
      return inEvent && is(uidName) ? ScanName::uid : ScanName::other;
    case 'd':
      return !inEvent           ? ScanName::other
             : is(startName)    ? ScanName::start
             : is(endTimeName)  ? ScanName::endTime
             : is(durationName) ? ScanName::duration
                                : ScanName::other;
    case 'r':
      return !inEvent               ? ScanName::other
             : is(ruleName)         ? ScanName::rule
             : is(datesName)        ? ScanName::dates
             : is(recurrenceIdName) ? ScanName::recurrenceId
                                    : ScanName::other;
    default:
      return ScanName::other;
  }
}

// Whether a line may hold a wanted name, by its first letter (see scanName); an empty line may,
// when its name goes on in a fold.
bool mayBeWanted(std::string_view line, bool inEvent) {
  if (line.empty()) return true;
  char first = static_cast<char>(line[0] | 0x20);
  return first == 'b' || first == 't' || first == 'e' ||
         (inEvent && (first == 'd' || first == 'r' || first == 'u'));
}

// How far a rule can reach: to its UNTIL; for a counted daily or weekly rule with no limits
// other than weekdays, COUNT periods (a weekly period always holds a listed weekday; a daily one
// only once in seven, so a daily rule limited by weekdays counts weeks); else unbounded. Like
// libical, the rule is read up to its first empty part.
void readRule(EventScan& event, std::string_view value) {
  event.hasRule = true;
  std::optional<ScanSeconds> until, count, interval = 1, period;
  bool limited = false, byDay = false;
  for (size_t at = 0; at < value.size();) {
    size_t semi = std::min(value.find(';', at), value.size());
    std::string_view part = value.substr(at, semi - at);
    at = semi + 1;
    if (part.empty()) break;
    size_t eq = part.find('=');
    std::string_view key = part.substr(0, eq),
                     v = part.substr(eq == part.npos ? part.size() : eq + 1);
    if (equalsNoCase(key, "UNTIL")) until = scanStamp(v);
    if (equalsNoCase(key, "COUNT")) count = scanDigits(v, 0, v.size());
    if (equalsNoCase(key, "INTERVAL")) interval = scanDigits(v, 0, v.size());
    if (equalsNoCase(key, "FREQ"))
      period = equalsNoCase(v, "DAILY")    ? std::optional(day)
               : equalsNoCase(v, "WEEKLY") ? std::optional(7 * day)
                                           : std::nullopt;
    if (key.size() > 2 && equalsNoCase(key.substr(0, 2), "BY") && !equalsNoCase(key, "BYDAY"))
      limited = true;
    if (equalsNoCase(key, "BYDAY")) byDay = true;
  }
  if (byDay && period == day) period = 7 * day;
  if (until) {
    event.ruleUntil = std::max(event.ruleUntil, *until + day);
  } else if (count && interval && period && !limited && *count >= 1 && *count <= 1000000 &&
             *interval >= 1 && *interval <= 10000) {
    event.ruleSpan = std::max(event.ruleSpan, *count * *interval * *period);
  } else {
    event.ruleUnbounded = true;
  }
}

void readDates(EventScan& event, std::string_view value) {
  for (size_t at = 0; at <= value.size();) {
    size_t comma = std::min(value.find(',', at), value.size());
    std::string_view item = value.substr(at, comma - at);
    at = comma + 1;
    size_t slash = item.find('/');
    auto start = scanStamp(item.substr(0, slash));
    if (!start) {
      event.unknown = true;
      return;
    }
    event.rdateFirst = std::min(event.rdateFirst.value_or(*start), *start);
    event.rdateLast = std::max(event.rdateLast.value_or(*start), *start);
    if (slash == std::string_view::npos) continue;
    std::string_view tail = item.substr(slash + 1);
    auto end = scanStamp(tail);
    if (!end) {
      auto length = scanDuration(tail);
      if (!length) {
        event.unknown = true;
        return;
      }
      end = *start + std::max<ScanSeconds>(*length, 0);
    }
    event.rdatePeriodEnd = std::max(event.rdatePeriodEnd.value_or(*end), *end);
  }
}

// Whether libical finds the line's value where icsValueOf does, with no parameter after it. It
// takes a quote in a parameter's name as part of the name, a colon or quote after a backslash as
// no separator, nor a separator right after a semicolon; and it reads a TZID on to the last colon
// before the next semicolon, so a colon after the value may hide a RANGE. Sets `value` to the
// value when it finds one, which is icsValueOf's when the head is plain.
bool plainHead(std::string_view line, size_t nameEnd, std::optional<std::string_view>& value) {
  static constexpr auto separator = [] {
    std::array<bool, 256> table{};
    for (char c : std::string_view("\\\":;=")) table[static_cast<unsigned char>(c)] = true;
    return table;
  }();
  bool inName = false, quoted = false;
  for (size_t i = nameEnd; i < line.size(); ++i) {
    char c = line[i];
    if (!separator[static_cast<unsigned char>(c)]) continue;  // most bytes of a head
    if (c == '\\' || (c == '"' && inName)) return false;
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (c == ':') {
      value = line.substr(i + 1);
      return line.find(':', i + 1) == std::string_view::npos;
    } else if (c == ';' && i + 1 < line.size() && (line[i + 1] == ':' || line[i + 1] == ';')) {
      return false;
    } else if (c == ';' || c == '=') {
      inName = c == ';';
    }
  }
  return true;
}

// An override with a RANGE (THISANDFUTURE) moves every later instance of its series by its own
// shift, which may take them past the series' last one.
bool hasRange(std::string_view line, std::optional<std::string_view> value) {
  std::string_view head = line.substr(0, value ? size_t(value->data() - line.data()) : line.size());
  for (size_t at = 0; at + 6 <= head.size(); ++at)
    if (equalsNoCase(head.substr(at, 6), "RANGE=")) return true;
  return false;
}

// A line of the event whose head is plain (plainHead), with its value.
void readProperty(EventScan& event, std::string_view line, std::optional<std::string_view> value,
                  ScanName name) {
  bool start = name == ScanName::start, end = name == ScanName::endTime;
  bool duration = name == ScanName::duration, rule = name == ScanName::rule;
  bool dates = name == ScanName::dates;
  if (name == ScanName::recurrenceId && hasRange(line, value))
    event.hasRule = event.ruleUnbounded = true;
  if (!start && !end && !duration && !rule && !dates) return;
  if (!value) {
    event.unknown = true;
    return;
  }
  if (rule) return readRule(event, *value);
  if (dates) return readDates(event, *value);
  std::optional<ScanSeconds> read;
  if (duration) {
    read = scanDuration(*value);
  } else {
    bool isDate = false;
    read = scanStamp(*value, &isDate);
    if (start) event.startIsDate = isDate;
  }
  if (!read || (start && event.start)) event.unknown = true;  // several starts: be safe
  std::optional<ScanSeconds>& slot = start ? event.start : end ? event.end : event.duration;
  if (read) slot = std::max(slot.value_or(*read), *read);
}

ScanBounds spanOf(const EventScan& event) {
  ScanBounds bounds;
  bounds.hasEvents = true;
  if (event.unknown || !event.start) return bounds;
  ScanSeconds start = *event.start;
  ScanSeconds length = event.end           ? *event.end - start
                       : event.duration    ? *event.duration
                       : event.startIsDate ? day
                                           : 0;
  length = std::max<ScanSeconds>(length, 0);
  ScanSeconds first = std::min(start, event.rdateFirst.value_or(start));
  ScanSeconds last = std::max(start, event.rdateLast.value_or(start)) + length;
  last = std::max(last, event.rdatePeriodEnd.value_or(last));
  if (event.hasRule)
    last = event.ruleUnbounded
               ? scanUnbounded
               : std::max({last, event.ruleUntil + length, start + event.ruleSpan + length});
  bounds.earliest = first - slack;
  bounds.latest = last >= scanUnbounded ? scanUnbounded : last + slack;
  return bounds;
}

void finishEvent(IcsFileScan& scan, const EventScan& event, bool complete) {
  ScanBounds bounds = spanOf(event);
  scan.events.push_back({bounds.earliest, bounds.latest, event.uid, complete});
}

// Widens the span by how much the file's zones may reach beyond the day that the slack allows.
void allowForZones(ScanBounds& bounds, ScanSeconds zoneReach) {
  ScanSeconds extra = zoneReach >= scanUnbounded ? 2 * scanUnbounded : zoneReach - day;
  if (!bounds.hasEvents || extra <= 0) return;
  bounds.earliest = std::max(-scanUnbounded, bounds.earliest - extra);
  bounds.latest = std::min(scanUnbounded, bounds.latest + extra);
}

// The first UID of an event names it; one that cannot be read with certainty leaves the
// file to be read whole. libical drops a UID whose value is blank, so the next one names the
// event then. A line without parameters holds its value after the first colon, whatever
// follows (urn:uuid: UIDs).
void readUid(IcsFileScan& scan, EventScan& event, std::string_view line, size_t nameEnd,
             bool tooLong) {
  if (event.uidSeen) return;
  std::optional<std::string_view> value;
  bool unparameterized = line[nameEnd] == ':';
  if (unparameterized) value = line.substr(nameEnd + 1);
  bool readable = unparameterized || plainHead(line, nameEnd, value);
  if (tooLong || !readable || !value) {
    event.uidSeen = true;
    scan.shape.plain = false;
    return;
  }
  if (value->find_first_not_of(" \t") == std::string_view::npos) return;
  event.uidSeen = true;
  event.uid = icsUidKey(*value);
}

// The lines of a file before its first event, as the scan left them: a file that begins with
// the same bytes is read on from its first event.
struct ScanPrefix {
  std::string bytes;
  IcsShape shape;
  ScanSeconds zoneReach = 0;
};

}  // namespace

void scanEvents(IcsLines& lines, IcsFileScan& scan) {
  scan.events.clear();
  scan.zoneReach = 0;
  scan.shape = IcsShape{};
  EventScan event;
  bool inEvent = false;
  int nesting = 0;
  // Kept from file to file: folded wanted lines are joined here, so that no file allocates.
  static std::string joined;
  static ScanPrefix prefix;
  // The text when it is at hand whole, and where it begins in `lines`; kept as the prefix when
  // it begins otherwise than the one kept.
  std::string_view text = restAtHand(lines);
  size_t origin = lines.pos;
  bool keepPrefix = !text.empty() && !beginsWithLines(text, prefix.bytes);
  if (!text.empty() && !keepPrefix) {
    scan.shape = prefix.shape;
    scan.zoneReach = prefix.zoneReach;
    passAtHand(lines, prefix.bytes.size());
  }
  IcsLine physical;
  for (size_t lineStart = lines.pos; nextLine(lines, physical); lineStart = lines.pos) {
    std::string_view line = physical.text;
    size_t nameEnd = std::string_view::npos;
    ScanName name = scanName(line, inEvent, nameEnd);
    bool named = name != ScanName::other;
    // A name may go on in a fold, even after an empty line: a line that may begin a wanted name
    // and has no name end of its own is joined with its folds and looked at again.
    bool take = named || (physical.folded && mayBeWanted(line, inEvent) &&
                          icsNameEnd(line) == std::string_view::npos);
    bool tooLong = physical.cut || line.size() > icsLineTextLimit;
    if (physical.folded) {
      if (take) joined.assign(line);
      appendFolds(lines, physical, take ? &joined : nullptr, icsLineTextLimit, tooLong);
      if (take) line = joined;
    }
    if (!take) continue;
    if (!named) {  // the name went on in a fold, or has no end
      nameEnd = icsNameEnd(line);
      if (nameEnd == std::string_view::npos) continue;
      name = scanName(line, true, nameEnd);
    }
    // libical's reading of the head matters only for the lines whose values are read.
    std::optional<std::string_view> value;
    auto readable = [&] { return !tooLong && plainHead(line, nameEnd, value); };
    bool begin = name == ScanName::begin, end = name == ScanName::end;
    if (name == ScanName::zoneOffset) {
      scan.zoneReach =
          std::max(scan.zoneReach, readable() ? scanOffsetReach(value) : scanUnbounded);
      continue;
    }
    if (!inEvent) {
      IcsComponent component = icsComponentOf(line, nameEnd);
      bool opens = begin && component == IcsComponent::event;
      if (opens && keepPrefix && scan.events.empty() && lineStart - origin <= icsPrefixLimit) {
        prefix = {std::string(text.substr(0, lineStart - origin)), scan.shape, scan.zoneReach};
        keepPrefix = false;
      }
      if (begin) shapeBegin(scan.shape, component);
      if (end) shapeEnd(scan.shape, component);
      if (opens) event = EventScan{}, inEvent = true, nesting = 0;
      continue;
    }
    if (begin) {
      ++nesting;
    } else if (end && nesting > 0) {
      --nesting;
    } else if (end) {
      finishEvent(scan, event, true);
      inEvent = false;
    } else if (nesting == 0 && name == ScanName::uid) {
      readUid(scan, event, line, nameEnd, tooLong);
    } else if (nesting == 0 && !readable()) {
      event.unknown = true;  // which no later line of the event undoes
    } else if (nesting == 0) {
      readProperty(event, line, value, name);
    }
  }
  if (inEvent) finishEvent(scan, event, false);
}

ScanBounds eventBounds(const IcsFileScan& scan, size_t index) {
  const IcsEventSpan& span = scan.events[index];
  ScanBounds bounds{true, span.earliest, span.latest};
  allowForZones(bounds, scan.zoneReach);
  return bounds;
}

ScanBounds fileBounds(const IcsFileScan& scan) {
  ScanBounds bounds{false, scanUnbounded, -scanUnbounded};
  for (const IcsEventSpan& span : scan.events) {
    bounds.hasEvents = true;
    bounds.earliest = std::min(bounds.earliest, span.earliest);
    bounds.latest = std::max(bounds.latest, span.latest);
  }
  allowForZones(bounds, scan.zoneReach);
  if (!bounds.hasEvents) bounds = ScanBounds{};
  return bounds;
}

ScanBounds scanBounds(IcsLines& lines) {
  static IcsFileScan scan;
  scanEvents(lines, scan);
  return fileBounds(scan);
}

ScanBounds scanBounds(std::string_view text) {
  IcsLines lines = linesOfText(text);
  return scanBounds(lines);
}
