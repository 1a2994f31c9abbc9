// EXDATE and RDATE lines read by the store itself, as libical reads them: a series with thousands
// of them would otherwise cost a parsed property, parameter and value for every date.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A date or a date-time as written, before a zone is attached to it.
struct IcsWrittenTime {
  std::uint16_t year = 0;
  std::uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool date = false;
  bool utc = false;        // written with a final 'Z'
  std::uint16_t tzid = 0;  // its TZID parameter: an index in IcsWrittenDates::tzids
};

// The EXDATEs and RDATEs of one event that were read here instead of by libical.
struct IcsWrittenDates {
  std::vector<std::string> tzids;  // the TZID parameters named, "" for none
  std::vector<IcsWrittenTime> exdates;
  std::vector<IcsWrittenTime> rdates;  // in the order of the file
  size_t lineBytes = 0;  // the lines read here, as they count against an event's bound
};

// Reads `line` (a content line, folds joined) into `into` when it is an EXDATE of a form whose
// reading is certain: the name in capitals, at most one TZID (unquoted, printable ASCII but '^')
// and one VALUE=DATE or VALUE=DATE-TIME parameter, and a comma list of dates (VALUE=DATE) or of
// date-times (else), each in its basic form, and no more than 16 TZIDs in one event. False,
// adding nothing, for any other line: libical reads those.
bool readWrittenExdate(std::string_view line, IcsWrittenDates& into);
// The same for an RDATE line, of the same forms (no periods). Which of two RDATEs of one start
// is kept depends on their order, so an event's RDATEs are read here only when all of them can
// be (see extractEvents).
bool readWrittenRdate(std::string_view line, IcsWrittenDates& into);
