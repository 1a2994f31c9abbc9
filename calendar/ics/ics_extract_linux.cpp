#include "ics_extract_linux.h"

#include <algorithm>

#include "ics_lines_linux.h"
#include "ics_scan_linux.h"

namespace {

// Appends a kept line as libical reads it: a zero byte would end its text there.
void keepLine(std::string& into, std::string& line) {
  if (line.find('\0') != std::string::npos) std::replace(line.begin(), line.end(), '\0', ' ');
  into.append(line).append("\r\n");
}

// A zone's TZID as libical reads it, a text without white space at its ends and without its
// backslash escapes (`A\,B` is `A,B`), which is how events name it.
std::string zoneIdOf(std::string_view value) {
  auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!value.empty() && space(value.front())) value.remove_prefix(1);
  while (!value.empty() && space(value.back())) value.remove_suffix(1);
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    text += value[i];
  }
  return text;
}

// Where the lines of the event or zone being read go.
struct Reading {
  bool inEvent = false;
  int nesting = 0;                     // components open inside the event
  size_t place = 0;                    // VEVENTs begun so far
  std::string* event = nullptr;        // the kept event's lines; null: not kept, or left out
  IcsWrittenDates* written = nullptr;  // its EXDATEs and RDATEs read here
  size_t eventBytes = 0;               // its lines, those read here included
  std::string rdates;                  // its RDATE lines, for libical should one be odd
  bool rdatesOdd = false;              // an RDATE line that is not read here was seen
  bool inZone = false;
  int zoneDepth = 0;  // components open inside the zone
  std::string zone, zoneId;
};

void readOutside(Reading& r, std::string& line, bool begin, bool end, const std::vector<bool>& keep,
                 bool (*zoneKnown)(const std::string&), IcsExtract& out) {
  if (begin && icsComponentIs(line, "VEVENT")) {
    r.inEvent = true;
    r.nesting = 0;
    bool kept = r.place < keep.size() && keep[r.place];
    r.event = kept ? &out.events.emplace_back(r.place, std::string()).second : nullptr;
    r.written = kept ? &out.written.emplace_back() : nullptr;
    r.rdates.clear();
    r.rdatesOdd = false;
    ++r.place;
    if (!r.event) return;
    keepLine(*r.event, line);
    r.eventBytes = r.event->size();
    out.kept += r.eventBytes;
    return;
  }
  bool zone = icsComponentIs(line, "VTIMEZONE");
  if (begin && zone) r.inZone = true, r.zone.clear(), r.zoneId.clear(), r.zoneDepth = -1;
  if (!r.inZone) return;
  auto tzid = icsZoneTzid(line, icsNameOf(line), begin, end, r.zoneDepth);
  if (tzid && r.zoneId.empty()) r.zoneId = zoneIdOf(*tzid);
  keepLine(r.zone, line);
  if (!end || !zone) return;
  r.inZone = false;
  if (r.zoneId.empty() || !zoneKnown(r.zoneId)) out.zones.emplace_back(r.zoneId, r.zone);
}

// An RDATE line: read here while every one of the event's is; they all go to libical, in their
// order, at the event's end when one is not.
void readRdate(Reading& r, std::string& line, size_t bytes) {
  bool taken = !r.rdatesOdd && line.size() < icsLineTextLimit && readWrittenRdate(line, *r.written);
  r.rdatesOdd = !taken;
  r.written->lineBytes += bytes;
  keepLine(r.rdates, line);
}

// At the event's end: the RDATE lines for libical, when one of them was odd.
void giveBackRdates(Reading& r) {
  if (r.rdatesOdd) {
    r.event->append(r.rdates);
    r.written->lineBytes -= r.rdates.size();
    r.written->rdates.clear();
  }
  // A large event's lines are not held on through the rest of the file.
  if (r.rdates.capacity() > 65536) std::string().swap(r.rdates);
}

void readInside(Reading& r, std::string& line, std::string_view name, bool named, bool begin,
                bool end, IcsExtract& out) {
  bool keeping = false;
  if (begin) {
    ++r.nesting;
  } else if (end && r.nesting > 0) {
    --r.nesting;
  } else if (end) {
    r.inEvent = false;
    keeping = true;
  } else {
    keeping = r.nesting == 0 && (!named || icsEssentialName(name));
  }
  if (!keeping || !r.event) return;
  // Counted as the line it is, whoever reads it.
  size_t bytes = line.size() + 2;
  if (!r.inEvent) giveBackRdates(r);
  if (named && equalsNoCase(name, "RDATE"))
    readRdate(r, line, bytes);
  else if (line.size() < icsLineTextLimit && readWrittenExdate(line, *r.written))
    r.written->lineBytes += bytes;
  else
    keepLine(*r.event, line);
  r.eventBytes += bytes;
  out.kept += bytes;
  if (r.eventBytes > icsEventByteLimit || out.kept > icsExtractByteLimit) {
    out.kept -= r.eventBytes;
    std::string().swap(*r.event);
    *r.written = IcsWrittenDates();
    std::string().swap(r.rdates);
    r.event = nullptr;
  }
}

// The lines of a file before its first event, as the extraction left them (with `zoneKnown`):
// a file that begins with the same bytes is read on from its first event.
struct ExtractPrefix {
  std::string bytes;
  bool (*zoneKnown)(const std::string&) = nullptr;
  Reading reading;
  std::vector<std::pair<std::string, std::string>> zones;  // the zones they gave
};

}  // namespace

bool extractEvents(IcsLines& lines, const std::vector<bool>& keep,
                   bool (*zoneKnown)(const std::string& tzid), IcsExtract& out) {
  Reading r;
  static ExtractPrefix prefix;
  std::string_view text = restAtHand(lines);
  size_t origin = lines.pos, zonesBefore = out.zones.size();
  bool keepPrefix =
      !text.empty() && !(prefix.zoneKnown == zoneKnown && beginsWithLines(text, prefix.bytes));
  if (!text.empty() && !keepPrefix) {
    r = prefix.reading;
    out.zones.insert(out.zones.end(), prefix.zones.begin(), prefix.zones.end());
    passAtHand(lines, prefix.bytes.size());
  }
  std::string line;
  IcsLine physical;
  for (size_t lineStart = lines.pos; nextLine(lines, physical); lineStart = lines.pos) {
    // Outside the events and zones that are kept only BEGIN and END lines matter: the others
    // are passed over with their folds, uncopied. A name may go on in a fold after an empty line.
    bool copying = (r.inEvent && r.event) || r.inZone;
    char first = physical.text.empty() ? ' ' : static_cast<char>(physical.text[0] | 0x20);
    bool cut = physical.cut || physical.text.size() > icsLineTextLimit;
    if (!copying && first != 'b' && first != 'e' && !physical.text.empty()) {
      appendFolds(lines, physical, nullptr, icsLineTextLimit, cut);
      continue;
    }
    line.assign(physical.text.substr(0, icsLineTextLimit));
    appendFolds(lines, physical, &line, icsLineTextLimit, cut);
    // As essentialText: a line that starts with white space or a zero byte names nothing.
    if (line.empty() || line[0] == ' ' || line[0] == '\t' || line[0] == '\0') continue;
    bool named = icsNameEnd(line) != std::string_view::npos;
    std::string_view name = icsNameOf(line);
    bool begin = named && equalsNoCase(name, "BEGIN"), end = named && equalsNoCase(name, "END");
    if (keepPrefix && r.place == 0 && begin && icsComponentIs(line, "VEVENT") &&
        lineStart - origin <= icsPrefixLimit) {
      prefix.bytes = text.substr(0, lineStart - origin);
      prefix.zoneKnown = zoneKnown;
      prefix.reading = r;
      prefix.zones.assign(out.zones.begin() + static_cast<std::ptrdiff_t>(zonesBefore),
                          out.zones.end());
      keepPrefix = false;
    }
    if (!r.inEvent)
      readOutside(r, line, begin, end, keep, zoneKnown, out);
    else
      readInside(r, line, name, named, begin, end, out);
  }
  // An event cut short is left out, as the scan left it.
  if (r.inEvent && r.event) out.events.pop_back(), out.written.pop_back();
  return !lines.failed;
}
