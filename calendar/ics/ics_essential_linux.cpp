// What libical is given of a calendar file: the lines that the store reads, nothing else.
#include <algorithm>

#include "ics_lines_linux.h"
#include "ics_scan_linux.h"

bool icsEssentialName(std::string_view name) {
  // Views of the names, not C strings: this is asked of every line of a kept event.
  static constexpr std::string_view kept[] = {
      "UID",    "DTSTART",       "DTEND",   "DURATION", "RRULE",  "RDATE",
      "EXDATE", "RECURRENCE-ID", "SUMMARY", "STATUS",   "TRANSP", "X-MICROSOFT-CDO-BUSYSTATUS"};
  for (std::string_view known : kept)
    if (equalsNoCase(name, known)) return true;
  return false;
}

// Content lines are handed on with their folds joined, so that libical reads exactly the lines
// that the scan and this filter read.
std::string essentialText(IcsLines& lines, bool (*zoneKnown)(const std::string& tzid)) {
  std::string kept;
  bool inEvent = false;
  int nesting = 0;
  size_t zoneStart = std::string::npos;  // where the VTIMEZONE being copied began in `kept`
  size_t eventStart = 0;                 // where the VEVENT being copied began in `kept`
  int calendars = 0;                     // VCALENDARs open in `kept`
  std::string zoneId;
  int zoneDepth = 0;  // components open inside the VTIMEZONE being copied
  int depth = 0;      // components open in `kept`
  std::string line;
  bool cut = false;
  while (nextContentLine(lines, line, icsLineTextLimit, cut)) {
    // A line that starts with white space (a fold after an empty line) or a zero byte names
    // nothing, and libical would take it for a fold of the line before.
    if (line.empty() || line[0] == ' ' || line[0] == '\t' || line[0] == '\0') continue;
    size_t stop = icsNameEnd(line);
    std::string_view name = icsNameOf(line);
    bool named = stop != std::string_view::npos;
    bool begin = named && equalsNoCase(name, "BEGIN"), end = named && equalsNoCase(name, "END");
    bool zone = icsComponentIs(line, "VTIMEZONE");
    bool keeping = true;
    if (!inEvent) {
      inEvent = begin && icsComponentIs(line, "VEVENT");
      nesting = 0;
      if (begin && zone) zoneStart = kept.size(), zoneId.clear(), zoneDepth = -1;
      if (zoneStart != std::string::npos) {
        auto tzid = icsZoneTzid(line, name, begin, end, zoneDepth);
        if (tzid && zoneId.empty()) zoneId = *tzid;
      }
      // Outside events only the calendars and their zones are read: tasks with attachments,
      // calendar properties and lines after the calendar's end never reach libical.
      bool calendar = (begin || end) && icsComponentIs(line, "VCALENDAR");
      keeping = inEvent || zoneStart != std::string::npos || calendar;
      if (inEvent) eventStart = kept.size();
      if (calendar && zoneStart == std::string::npos)
        calendars = begin ? calendars + 1 : std::max(0, calendars - 1);
    } else if (begin) {
      keeping = false;
      ++nesting;
    } else if (end && nesting > 0) {
      keeping = false;
      --nesting;
    } else if (end) {
      inEvent = false;
    } else {
      keeping = nesting == 0 && (!named || icsEssentialName(name));
    }
    if (keeping) {
      // libical reads a C string: a zero byte would end the text there, losing every later event.
      std::replace(line.begin(), line.end(), '\0', ' ');
      kept.append(line).append("\r\n");
    }
    if (keeping && (begin || end)) {
      depth = begin ? depth + 1 : std::max(0, depth - 1);
      if (depth > icsNestingLimit) return {};
    }
    if (!inEvent && end && zone && zoneStart != std::string::npos) {
      if (!zoneId.empty() && zoneKnown(zoneId)) kept.resize(zoneStart);
      zoneStart = std::string::npos;
    }
    if (kept.size() > icsEssentialByteLimit) return {};
  }
  if (lines.failed) return {};
  // A file cut short (still being written): libical gives nothing of a calendar that never
  // ends, so its complete events are closed in, and the event or zone it was cut in is dropped.
  if (inEvent || zoneStart != std::string::npos)
    kept.resize(std::min(inEvent ? eventStart : kept.size(), zoneStart));
  for (; calendars > 0; --calendars) kept.append("END:VCALENDAR\r\n");
  return kept;
}

std::string essentialText(std::string_view text, bool (*zoneKnown)(const std::string& tzid)) {
  IcsLines lines = linesOfText(text);
  return essentialText(lines, zoneKnown);
}
