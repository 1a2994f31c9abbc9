// The value forms that the scan reads without libical: stamps, durations and zone offsets.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "ics_scan_linux.h"

// `count` decimal digits of `text` from `from`; none when any is not a digit (or count is 0 or
// over 18).
std::optional<ScanSeconds> scanDigits(std::string_view text, size_t from, size_t count);

// YYYYMMDD or YYYYMMDDTHHMMSS with an optional Z, read as UTC; `isDate` (when given) says which.
// What libical or the store would not read is refused (a lower-case T or Z, fields out of
// range): a DTEND that they drop leaves the DURATION to count, and an UNTIL that they drop
// leaves its rule without an end.
std::optional<ScanSeconds> scanStamp(std::string_view v, bool* isDate = nullptr);

// [+-]P[nW][nD][T[nH][nM][nS]], days counted as 24 hours.
std::optional<ScanSeconds> scanDuration(std::string_view v);

// How far a zone offset can take a time from its wall-clock reading: +HHMM or +HHMMSS (up to
// 99:59:59, which libical takes as it stands); any other form, which libical reads in ways of
// its own, could take it anywhere (scanUnbounded).
ScanSeconds scanOffsetReach(std::optional<std::string_view> value);
