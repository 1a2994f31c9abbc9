// The chosen events of a file, each as libical is given it, and the file's zones: a second
// reading of a file whose scan found its events one by one (see ics_parts_linux.h).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "ics_dates_linux.h"

struct IcsLines;

// The most that libical is given of one event: hundreds of thousands of EXDATEs fit. An event
// with more is left out alone; the file's other events are still read.
inline constexpr size_t icsEventByteLimit = size_t{16} << 20;

// The most that is kept of one file's events for one search: a hostile file of many events each
// just within their bound stays bounded too. Events past it are left out.
inline constexpr size_t icsExtractByteLimit = size_t{64} << 20;

struct IcsExtract {
  // The events asked for, by their place among the file's VEVENTs, with their lines (the same
  // lines as essentialText keeps, CRLF ends); empty for one left out (over icsEventByteLimit).
  std::vector<std::pair<size_t, std::string>> events;
  // For each of `events`, its EXDATEs read here, which its lines leave out (ics_dates_linux.h).
  std::vector<IcsWrittenDates> written;
  // The file's VTIMEZONEs with their TZIDs, less those that `zoneKnown` says are known elsewhere.
  std::vector<std::pair<std::string, std::string>> zones;
  size_t kept = 0;  // bytes of event lines kept so far
};

// Reads `lines` for the VEVENTs whose place `keep` holds true, and the zones. False when the
// lines could not be read to their end.
bool extractEvents(IcsLines& lines, const std::vector<bool>& keep,
                   bool (*zoneKnown)(const std::string& tzid), IcsExtract& out);
