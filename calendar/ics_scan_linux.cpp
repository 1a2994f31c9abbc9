/*
 * Reads iCalendar text line by line, without a parser library, for two purposes. One pass gathers
 * each VEVENT's times into a scratch record, turns the record into a first and last moment when
 * the event closes, and widens one range for the whole text. It prefers a range too wide to one
 * too narrow: an event it cannot read makes the range unbounded. The other pass copies the text
 * with events cut down to chosen properties and with known time zone definitions removed. Both
 * passes share the helpers that split lines into name and value, and both count nested components
 * so that an alarm's properties are not taken for its event's.
 */
#include "ics_scan_linux.h"

#include <algorithm>
#include <optional>
#include <string>

// The scan reads wall times as if they were UTC. Any zone, the local one included, is at most a
// day away from that reading, so two days of slack on each side keep the bounds safe.

namespace {

constexpr ScanSeconds day = 86400;
constexpr ScanSeconds slack = 2 * day;
// Limits how much of a folded line is joined in memory. An event property that exceeds it is
// treated as unreadable, which leaves the range unbounded instead of wrong.
constexpr size_t joinedLineCap = size_t{1} << 20;

// What one VEVENT has shown so far. The fields are filled in whatever order the properties come
// and combined only in finishEvent, since DTEND or RRULE may precede DTSTART. Once `unknown` is
// set nothing clears it, and it overrides the other fields.
struct EventScan {
  std::optional<ScanSeconds> start, end, duration;
  bool startIsDate = false;
  bool hasRule = false;
  bool ruleUnbounded = false;
  // The starting value is low enough to lose every std::max, so a rule without UNTIL adds nothing
  // here.
  ScanSeconds ruleUntil = -scanUnbounded;  // the latest UNTIL
  ScanSeconds ruleSpan = 0;                // the longest reach of a counted rule from DTSTART
  std::optional<ScanSeconds> rdateFirst, rdateLast, rdatePeriodEnd;
  bool unknown = false;
};

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'a' && x <= 'z' ? x - 32 : x) == (y >= 'a' && y <= 'z' ? y - 32 : y);
         });
}

// Days from 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's days_from_civil).
ScanSeconds daysFromCivil(ScanSeconds y, ScanSeconds m, ScanSeconds d) {
  // Counting the year from March puts the leap day last, so month lengths follow one formula. For
  // 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
  // 719468 is 0.
  y -= m <= 2;
  ScanSeconds era = (y >= 0 ? y : y - 399) / 400;
  ScanSeconds yoe = y - era * 400;
  ScanSeconds doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  ScanSeconds doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::optional<ScanSeconds> digits(std::string_view text, size_t from, size_t count) {
  // Eighteen digits fit in a signed 64-bit number, so the loop needs no overflow test. An empty
  // field counts as unreadable, not as zero.
  if (count == 0 || count > 18) return std::nullopt;
  ScanSeconds value = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// YYYYMMDD or YYYYMMDDTHHMMSS with an optional Z, read as UTC.
std::optional<ScanSeconds> parseStamp(std::string_view v, bool* isDate = nullptr) {
  auto y = digits(v, 0, 4), mo = digits(v, 4, 2), d = digits(v, 6, 2);
  if (!y || !mo || !d || *mo < 1 || *mo > 12 || *d < 1 || *d > 31) return std::nullopt;
  ScanSeconds seconds = daysFromCivil(*y, *mo, *d) * day;
  // The length of the value alone decides that it is a date; a VALUE parameter is not consulted.
  // This is set before the time part is checked, so it means something only when a result is
  // returned.
  if (isDate) *isDate = v.size() == 8;
  if (v.size() == 8) return seconds;
  if ((v.size() != 15 && v.size() != 16) || (v[8] != 'T' && v[8] != 't')) return std::nullopt;
  if (v.size() == 16 && v[15] != 'Z' && v[15] != 'z') return std::nullopt;
  auto h = digits(v, 9, 2), mi = digits(v, 11, 2), s = digits(v, 13, 2);
  if (!h || !mi || !s) return std::nullopt;
  return seconds + *h * 3600 + *mi * 60 + *s;
}

// [+-]P[nW][nD][T[nH][nM][nS]], days counted as 24 hours.
std::optional<ScanSeconds> parseDuration(std::string_view v) {
  ScanSeconds sign = 1;
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
    sign = v[0] == '-' ? -1 : 1;
    v.remove_prefix(1);
  }
  if (v.empty() || (v[0] != 'P' && v[0] != 'p')) return std::nullopt;
  // Each unit letter adds the number before it and clears it: P1DT2H30M gives 86400 + 7200 + 1800
  // = 95400 seconds.
  ScanSeconds total = 0, number = 0;
  bool haveNumber = false;
  for (size_t i = 1; i < v.size(); ++i) {
    char c = static_cast<char>(v[i] >= 'a' && v[i] <= 'z' ? v[i] - 32 : v[i]);
    if (c >= '0' && c <= '9') {
      // Tested before multiplying, so that a long run of digits is refused before it can overflow.
      if (number > scanUnbounded / 10) return std::nullopt;
      number = number * 10 + (c - '0');
      haveNumber = true;
      continue;
    }
    ScanSeconds unit = c == 'W' ? 7 * day : c == 'D' ? day : c == 'H' ? 3600 : c == 'M' ? 60 : 1;
    // T only separates days from times. M can mean minutes wherever it stands, because this format
    // has no months.
    if (c == 'T') continue;
    if (!haveNumber || (c != 'W' && c != 'D' && c != 'H' && c != 'M' && c != 'S'))
      return std::nullopt;
    if (number > scanUnbounded / unit) return std::nullopt;
    total += number * unit;
    number = 0;
    haveNumber = false;
  }
  // Digits left without a unit, as in PT15, make the whole value unreadable.
  if (haveNumber || total > scanUnbounded) return std::nullopt;
  return sign * total;
}

// Where the name of a content line ends: at its first semicolon or colon (npos: neither).
size_t nameEnd(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ';' || line[i] == ':') return i;
  }
  return std::string_view::npos;
}

std::string_view nameOf(std::string_view line) {
  return line.substr(0, nameEnd(line));
}

// The value of a content line: what follows the first colon outside double quotes.
std::optional<std::string_view> valueOf(std::string_view line) {
  size_t at = nameEnd(line);
  if (at != std::string_view::npos && line[at] == ':') return line.substr(at + 1);
  bool quoted = false;
  // Resumes at the semicolon that ended the name. In DTSTART;TZID="A:B":20240101 the quoted colon
  // is passed over and the value is 20240101. The result is a view into `line`, which readProperty
  // relies on to measure the parameters.
  for (size_t i = at == std::string_view::npos ? line.size() : at; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return line.substr(i + 1);
  }
  return std::nullopt;
}

// The names that the scan reads; every other line is passed over without a copy. Outside an
// event only BEGIN matters. The first letter decides most lines without a comparison.
bool wantedName(std::string_view name, bool inEvent) {
  // END and RECURRENCE-ID are the shortest and longest names looked for; adding a name outside
  // these lengths means changing the limits too.
  if (name.size() < 3 || name.size() > 13) return false;
  switch (name[0] | 0x20) {
    case 'b':
      return equalsNoCase(name, "BEGIN");
    case 'e':
      return inEvent && equalsNoCase(name, "END");
    case 'd':
      return inEvent && (equalsNoCase(name, "DTSTART") || equalsNoCase(name, "DTEND") ||
                         equalsNoCase(name, "DURATION"));
    case 'r':
      return inEvent && (equalsNoCase(name, "RRULE") || equalsNoCase(name, "RDATE") ||
                         equalsNoCase(name, "RECURRENCE-ID"));
    default:
      return false;
  }
}

// How far a rule can reach: to its UNTIL; for a counted daily or weekly rule with no limits
// other than weekdays, COUNT periods (a weekly period always holds a listed weekday; a daily one
// only once in seven, so a daily rule limited by weekdays counts weeks); else unbounded.
void readRule(EventScan& event, std::string_view value) {
  event.hasRule = true;
  // A missing INTERVAL means 1, but one that is present and unreadable empties the value, which
  // makes the rule unbounded below.
  std::optional<ScanSeconds> until, count, interval = 1, period;
  bool limited = false, byDay = false;
  for (size_t at = 0; at < value.size();) {
    size_t semi = std::min(value.find(';', at), value.size());
    std::string_view part = value.substr(at, semi - at);
    at = semi + 1;
    size_t eq = part.find('=');
    std::string_view key = part.substr(0, eq),
                     v = part.substr(eq == part.npos ? part.size() : eq + 1);
    if (equalsNoCase(key, "UNTIL")) until = parseStamp(v);
    if (equalsNoCase(key, "COUNT")) count = digits(v, 0, v.size());
    if (equalsNoCase(key, "INTERVAL")) interval = digits(v, 0, v.size());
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
    // UNTIL takes precedence over COUNT. A bare date reads as its midnight, so a day is added to
    // take in instances later on that date.
    event.ruleUntil = std::max(event.ruleUntil, *until + day);
  } else if (count && interval && period && !limited && *count >= 1 && *count <= 1000000 &&
             *interval >= 1 && *interval <= 10000) {
    // With FREQ=WEEKLY, INTERVAL=2 and COUNT=10 this is 10 * 2 * 604800 seconds, or 140 days. The
    // limits on COUNT and INTERVAL keep the product at or below about 6 * 10^15. With several
    // rules the longest reach stands.
    event.ruleSpan = std::max(event.ruleSpan, *count * *interval * *period);
  } else {
    event.ruleUnbounded = true;
  }
}

void readDates(EventScan& event, std::string_view value) {
  // The test is <= so that an empty list, or an empty item after a trailing comma, is still looked
  // at and marks the event unknown.
  for (size_t at = 0; at <= value.size();) {
    size_t comma = std::min(value.find(',', at), value.size());
    std::string_view item = value.substr(at, comma - at);
    at = comma + 1;
    size_t slash = item.find('/');
    auto start = parseStamp(item.substr(0, slash));
    if (!start) {
      event.unknown = true;
      return;
    }
    event.rdateFirst = std::min(event.rdateFirst.value_or(*start), *start);
    event.rdateLast = std::max(event.rdateLast.value_or(*start), *start);
    if (slash == std::string_view::npos) continue;
    std::string_view tail = item.substr(slash + 1);
    auto end = parseStamp(tail);
    if (!end) {
      auto length = parseDuration(tail);
      if (!length) {
        event.unknown = true;
        return;
      }
      end = *start + std::max<ScanSeconds>(*length, 0);
    }
    // Kept apart from rdateLast because a period brings its own end, while plain dates get the
    // event's length in finishEvent.
    event.rdatePeriodEnd = std::max(event.rdatePeriodEnd.value_or(*end), *end);
  }
}

// An override for its instance and all later ones moves instances that the scan cannot see.
bool changesLaterInstances(std::string_view line) {
  std::string_view changed = "THISANDFUTURE";
  return std::search(line.begin(), line.end(), changed.begin(), changed.end(), [](char x, char y) {
           return (x >= 'a' && x <= 'z' ? x - 32 : x) == y;
         }) != line.end();
}

void readProperty(EventScan& event, std::string_view line) {
  std::string_view name = nameOf(line);
  if (equalsNoCase(name, "RECURRENCE-ID")) {
    auto value = valueOf(line);
    // The value is a view into `line`, so the distance between the two pointers is the length of
    // name and parameters. Only that part is searched; an override's place in time comes from its
    // own DTSTART.
    size_t parameters = value ? static_cast<size_t>(value->data() - line.data()) : line.size();
    event.unknown = event.unknown || changesLaterInstances(line.substr(0, parameters));
    return;
  }
  bool start = equalsNoCase(name, "DTSTART"), end = equalsNoCase(name, "DTEND");
  bool duration = equalsNoCase(name, "DURATION"), rule = equalsNoCase(name, "RRULE");
  bool dates = equalsNoCase(name, "RDATE");
  // Other names do get here: a line whose name was split by a fold is joined before its name can
  // be checked.
  if (!start && !end && !duration && !rule && !dates) return;
  auto value = valueOf(line);
  if (!value) {
    event.unknown = true;
    return;
  }
  if (rule) return readRule(event, *value);
  if (dates) return readDates(event, *value);
  std::optional<ScanSeconds> read;
  if (duration) {
    read = parseDuration(*value);
  } else {
    bool isDate = false;
    read = parseStamp(*value, &isDate);
    if (start) event.startIsDate = isDate;
  }
  if (!read) event.unknown = true;
  std::optional<ScanSeconds>& slot = start ? event.start : end ? event.end : event.duration;
  if (read) slot = std::max(slot.value_or(*read), *read);
  if (read && start && event.start != read) event.unknown = true;  // several starts: be safe
}

void finishEvent(ScanBounds& bounds, const EventScan& event) {
  bounds.hasEvents = true;
  // One such event unbounds the whole text, and later events cannot narrow it again, since they
  // only apply min and max.
  if (event.unknown || !event.start) {
    bounds.earliest = -scanUnbounded;
    bounds.latest = scanUnbounded;
    return;
  }
  ScanSeconds start = *event.start;
  // DTEND wins over DURATION. With neither, a date lasts one day and a time has no length; a
  // negative length becomes zero.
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
  // An event with only DTSTART 20240110 lasts until 11 January, so with slack it gives 8 to 13
  // January. EXDATEs are not read, as they could only shrink the range.
  bounds.earliest = std::min(bounds.earliest, first - slack);
  bounds.latest = std::max(bounds.latest, last >= scanUnbounded ? scanUnbounded : last + slack);
}

// Physical line at `pos` without its line break; advances `pos` past it.
inline std::string_view physicalLine(std::string_view text, size_t& pos) {
  size_t lf = std::min(text.find('\n', pos), text.size());
  std::string_view line = text.substr(pos, lf - pos);
  // A last line without a break leaves `pos` one past the end, so callers must test pos <
  // text.size() before reading on.
  pos = lf + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

ScanBounds scanBounds(std::string_view text) {
  ScanBounds bounds;
  // The range starts inside out so that the first event sets both ends through min and max.
  bounds.earliest = scanUnbounded;
  bounds.latest = -scanUnbounded;
  std::optional<EventScan> event;
  int nesting = 0;
  std::string joined;
  for (size_t pos = 0; pos < text.size();) {
    std::string_view line = physicalLine(text, pos);
    bool folded = pos < text.size() && (text[pos] == ' ' || text[pos] == '\t');
    char first = line.empty() ? ' ' : static_cast<char>(line[0] | 0x20);
    bool maybe = first == 'b' || (event && (first == 'e' || first == 'd' || first == 'r'));
    size_t nameStop = maybe ? nameEnd(line) : 0;
    // A name without a colon or semicolon may continue after the fold, as in "DTST" followed by "
    // ART:2024...", so the line is joined before it is judged.
    bool wanted = maybe && (nameStop == std::string_view::npos
                                ? folded
                                : wantedName(line.substr(0, nameStop), event.has_value()));
    bool tooLong = false;
    if (folded) {
      if (wanted) joined.assign(line);
      while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
        std::string_view more = physicalLine(text, pos).substr(1);
        // Folds of an unwanted line are still consumed here, or they would be taken for lines of
        // their own.
        if (!wanted) continue;
        if (joined.size() + more.size() > joinedLineCap) tooLong = true;
        if (!tooLong) joined.append(more);
      }
      // From here `line` points into `joined`, which must stay unchanged until the line has been
      // handled.
      if (wanted) line = joined;
    }
    if (!wanted) continue;
    std::string_view name = nameOf(line);
    auto value = valueOf(line);
    bool begin = equalsNoCase(name, "BEGIN"), end = equalsNoCase(name, "END");
    if (!event) {
      if (begin && value && equalsNoCase(*value, "VEVENT")) event.emplace(), nesting = 0;
      continue;
    }
    if (begin) {
      ++nesting;
    } else if (end && nesting > 0) {
      --nesting;
    } else if (end) {
      finishEvent(bounds, *event);
      event.reset();
    } else if (nesting == 0) {
      if (tooLong) event->unknown = true;
      readProperty(*event, line);
    }
  }
  // Text that breaks off inside an event still counts that event.
  if (event) finishEvent(bounds, *event);
  if (!bounds.hasEvents) bounds = ScanBounds{};
  return bounds;
}

namespace {

bool essentialName(std::string_view name) {
  for (const char* kept :
       {"UID", "DTSTART", "DTEND", "DURATION", "RRULE", "RDATE", "EXDATE", "RECURRENCE-ID",
        "SUMMARY", "STATUS", "TRANSP", "X-MICROSOFT-CDO-BUSYSTATUS"})
    if (equalsNoCase(name, kept)) return true;
  return false;
}

}  // namespace

std::string essentialText(std::string_view text, bool (*zoneKnown)(const std::string& tzid)) {
  std::string kept;
  kept.reserve(text.size());
  bool inEvent = false, keeping = true;
  int nesting = 0;
  size_t zoneStart = std::string::npos;  // where the VTIMEZONE being copied began in `kept`
  std::string zoneId;
  int depth = 0;        // components open in `kept`
  size_t lineKept = 0;  // bytes of the current content line in `kept`, folds included
  for (size_t pos = 0; pos < text.size();) {
    size_t begun = pos;
    std::string_view line = physicalLine(text, pos);
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      // A fold that would take the line past the limit is left out, and so are the rest.
      if (keeping && lineKept + (pos - begun) <= icsLineByteLimit) {
        kept.append(text.substr(begun, pos - begun));
        lineKept += pos - begun;
      } else {
        // Pushes the count past the limit so that a shorter fold later on cannot be appended after
        // a gap.
        lineKept = icsLineByteLimit + 1;
      }
      continue;
    }
    size_t stop = nameEnd(line);
    std::string_view name = line.substr(0, stop);
    auto value = valueOf(line);
    bool begin = equalsNoCase(name, "BEGIN"), end = equalsNoCase(name, "END");
    bool zone = value && equalsNoCase(*value, "VTIMEZONE");
    if (!inEvent) {
      keeping = true;
      inEvent = begin && value && equalsNoCase(*value, "VEVENT");
      nesting = 0;
      // Noted before the BEGIN line is copied, so that cutting `kept` back to this point removes
      // the whole definition.
      if (begin && zone) zoneStart = kept.size(), zoneId.clear();
      if (zoneStart != std::string::npos && equalsNoCase(name, "TZID") && value) zoneId = *value;
    } else if (begin) {
      keeping = false;
      ++nesting;
    } else if (end && nesting > 0) {
      keeping = false;
      --nesting;
    } else if (end) {
      keeping = true;
      inEvent = false;
    } else {
      // A line with neither colon nor semicolon is kept because its name may go on in the next
      // fold.
      keeping = nesting == 0 && (stop == std::string_view::npos || essentialName(name));
    }
    if (keeping && pos - begun <= icsLineByteLimit) {
      kept.append(text.substr(begun, pos - begun));
    } else if (keeping) {
      kept.append(line.substr(0, icsLineByteLimit)).append("\r\n");
    }
    // A line that was cut counts as exactly full, so its folds are dropped as well.
    lineKept = std::min(pos - begun, icsLineByteLimit);
    if (keeping && (begin || end)) {
      depth = begin ? depth + 1 : std::max(0, depth - 1);
      // Gives up the whole text, not just the deep part. Components nested inside events are not
      // copied and so do not count.
      if (depth > icsNestingLimit) return {};
    }
    if (!inEvent && end && zone && zoneStart != std::string::npos) {
      // Done only after END:VTIMEZONE, when the TZID has been seen wherever it stood. A definition
      // without a TZID stays.
      if (!zoneId.empty() && zoneKnown(zoneId)) kept.resize(zoneStart);
      zoneStart = std::string::npos;
    }
  }
  if (!kept.empty() && kept.back() != '\n') kept += "\r\n";
  return kept;
}
