// What libical is given of a calendar file: the lines that the store reads, nothing else.
#include <algorithm>

#include "ics_lines_linux.h"
#include "ics_scan_linux.h"

namespace {

bool essentialName(std::string_view name) {
  for (const char* kept :
       {"UID", "DTSTART", "DTEND", "DURATION", "RRULE", "RDATE", "EXDATE", "RECURRENCE-ID",
        "SUMMARY", "STATUS", "TRANSP", "X-MICROSOFT-CDO-BUSYSTATUS"})
    if (equalsNoCase(name, kept)) return true;
  return false;
}

// A physical line, cut to the limit, with a CRLF end.
void appendLine(std::string& kept, const IcsLine& line) {
  kept.append(line.text.substr(0, icsLineByteLimit - 2)).append("\r\n");
}

}  // namespace

std::string essentialText(IcsLines& lines, bool (*zoneKnown)(const std::string& tzid)) {
  std::string kept;
  bool inEvent = false, keeping = true;
  int nesting = 0;
  size_t zoneStart = std::string::npos;  // where the VTIMEZONE being copied began in `kept`
  std::string zoneId;
  int depth = 0;        // components open in `kept`
  size_t lineKept = 0;  // bytes of the current content line in `kept`, folds included
  IcsLine line;
  while (nextLine(lines, line)) {
    size_t length = line.cut ? icsLineByteLimit + 1 : line.text.size() + 2;
    if (!line.text.empty() && (line.text[0] == ' ' || line.text[0] == '\t')) {
      // A fold that would take the line past the limit is left out, and so are the rest.
      if (keeping && lineKept + length <= icsLineByteLimit) {
        appendLine(kept, line);
        lineKept += length;
      } else {
        lineKept = icsLineByteLimit + 1;
      }
      if (kept.size() > icsEssentialByteLimit) return {};
      continue;
    }
    size_t stop = icsNameEnd(line.text);
    std::string_view name = icsNameOf(line.text);
    auto value = icsValueOf(line.text);
    bool begin = equalsNoCase(name, "BEGIN"), end = equalsNoCase(name, "END");
    bool zone = value && icsComponentIs(*value, "VTIMEZONE");
    if (line.text.empty()) {
      // libical reads a fold after an empty line as a line of its own; the scan, which skips
      // it, must see what libical sees.
      keeping = false;
    } else if (!inEvent) {
      keeping = true;
      inEvent = begin && value && icsComponentIs(*value, "VEVENT");
      nesting = 0;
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
      keeping = nesting == 0 && (stop == std::string_view::npos || essentialName(name));
    }
    if (keeping) appendLine(kept, line);
    lineKept = std::min(length, icsLineByteLimit);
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
  return kept;
}

std::string essentialText(std::string_view text, bool (*zoneKnown)(const std::string& tzid)) {
  IcsLines lines = linesOfText(text);
  return essentialText(lines, zoneKnown);
}
