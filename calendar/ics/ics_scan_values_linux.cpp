// The value forms that the scan reads without libical.
#include "ics_scan_values_linux.h"

#include <algorithm>

namespace {

constexpr ScanSeconds day = 86400;

// Days from 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's days_from_civil).
ScanSeconds daysFromCivil(ScanSeconds y, ScanSeconds m, ScanSeconds d) {
  y -= m <= 2;
  ScanSeconds era = (y >= 0 ? y : y - 399) / 400;
  ScanSeconds yoe = y - era * 400;
  ScanSeconds doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  ScanSeconds doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// `count` (up to 9) decimal digits from `text`, all of which are at hand; -1 when any is not one.
// Stamps are read on most lines that the scan reads, without scanDigits' checks of its bounds.
int fixedDigits(const char* text, int count) {
  int value = 0;
  for (int i = 0; i < count; ++i) {
    auto digit = static_cast<unsigned>(text[i]) - '0';
    if (digit > 9) return -1;
    value = value * 10 + static_cast<int>(digit);
  }
  return value;
}

}  // namespace

std::optional<ScanSeconds> scanDigits(std::string_view text, size_t from, size_t count) {
  if (count == 0 || count > 18) return std::nullopt;
  ScanSeconds value = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// YYYYMMDD or YYYYMMDDTHHMMSS with an optional Z, read as UTC. What libical or the store would
// not read is refused (a lower-case T or Z, fields out of range): a DTEND that they drop leaves
// the DURATION to count, and an UNTIL that they drop leaves its rule without an end.
std::optional<ScanSeconds> scanStamp(std::string_view v, bool* isDate) {
  if (v.size() < 8) return std::nullopt;
  int y = fixedDigits(v.data(), 4), mo = fixedDigits(v.data() + 4, 2),
      d = fixedDigits(v.data() + 6, 2);
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
  ScanSeconds seconds = daysFromCivil(y, mo, d) * day;
  if (isDate) *isDate = v.size() == 8;
  if (v.size() == 8) return seconds;
  if ((v.size() != 15 && v.size() != 16) || v[8] != 'T') return std::nullopt;
  if (v.size() == 16 && v[15] != 'Z') return std::nullopt;
  int h = fixedDigits(v.data() + 9, 2), mi = fixedDigits(v.data() + 11, 2),
      s = fixedDigits(v.data() + 13, 2);
  if (h < 0 || mi < 0 || s < 0 || h > 23 || mi > 59 || s > 60) return std::nullopt;
  return seconds + h * 3600 + mi * 60 + s;
}

// [+-]P[nW][nD][T[nH][nM][nS]], days counted as 24 hours.
std::optional<ScanSeconds> scanDuration(std::string_view v) {
  ScanSeconds sign = 1;
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
    sign = v[0] == '-' ? -1 : 1;
    v.remove_prefix(1);
  }
  if (v.empty() || (v[0] != 'P' && v[0] != 'p')) return std::nullopt;
  ScanSeconds total = 0, number = 0;
  bool haveNumber = false;
  for (size_t i = 1; i < v.size(); ++i) {
    char c = static_cast<char>(v[i] >= 'a' && v[i] <= 'z' ? v[i] - 32 : v[i]);
    if (c >= '0' && c <= '9') {
      if (number > scanUnbounded / 10) return std::nullopt;
      number = number * 10 + (c - '0');
      haveNumber = true;
      continue;
    }
    ScanSeconds unit = c == 'W' ? 7 * day : c == 'D' ? day : c == 'H' ? 3600 : c == 'M' ? 60 : 1;
    if (c == 'T') continue;
    if (!haveNumber || (c != 'W' && c != 'D' && c != 'H' && c != 'M' && c != 'S'))
      return std::nullopt;
    if (number > scanUnbounded / unit) return std::nullopt;
    total += number * unit;
    number = 0;
    haveNumber = false;
  }
  if (haveNumber || total > scanUnbounded) return std::nullopt;
  return sign * total;
}

// How far a zone offset can take a time from its wall-clock reading: +HHMM or +HHMMSS (up to
// 99:59:59, which libical takes as it stands); any other form, which libical reads in ways of
// its own, could take it anywhere.
ScanSeconds scanOffsetReach(std::optional<std::string_view> value) {
  if (value && !value->empty() && (value->front() == '+' || value->front() == '-'))
    value->remove_prefix(1);
  if (!value || (value->size() != 4 && value->size() != 6)) return scanUnbounded;
  auto hours = scanDigits(*value, 0, 2), minutes = scanDigits(*value, 2, 2);
  auto seconds = value->size() == 6 ? scanDigits(*value, 4, 2) : std::optional<ScanSeconds>(0);
  if (!hours || !minutes || !seconds) return scanUnbounded;
  return *hours * 3600 + *minutes * 60 + *seconds;
}
