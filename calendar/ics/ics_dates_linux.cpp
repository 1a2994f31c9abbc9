#include "ics_dates_linux.h"

#include <algorithm>

namespace {

// The number that the `count` digits at `from` of `text` write; -1 when one is no digit.
int digitsAt(std::string_view text, size_t from, size_t count) {
  int value = 0;
  for (size_t i = from; i < from + count; ++i) {
    unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
    if (digit > 9) return -1;
    value = value * 10 + static_cast<int>(digit);
  }
  return value;
}

// One value of the list: YYYYMMDD for a date, YYYYMMDDTHHMMSS with an optional Z else. Fields
// out of range are kept as written, as libical keeps them.
bool readValue(std::string_view text, bool date, IcsWrittenTime& time) {
  if (date ? text.size() != 8 : text.size() != 15 && text.size() != 16) return false;
  int year = digitsAt(text, 0, 4), month = digitsAt(text, 4, 2), day = digitsAt(text, 6, 2);
  if (year < 0 || month < 0 || day < 0) return false;
  time.year = static_cast<std::uint16_t>(year);
  time.month = static_cast<std::uint8_t>(month);
  time.day = static_cast<std::uint8_t>(day);
  time.date = date;
  if (date) return time.year || time.month || time.day;  // libical drops a null time
  int hour = digitsAt(text, 9, 2), minute = digitsAt(text, 11, 2), second = digitsAt(text, 13, 2);
  if (text[8] != 'T' || hour < 0 || minute < 0 || second < 0 ||
      (text.size() == 16 && text[15] != 'Z'))
    return false;
  time.hour = static_cast<std::uint8_t>(hour);
  time.minute = static_cast<std::uint8_t>(minute);
  time.second = static_cast<std::uint8_t>(second);
  time.utc = text.size() == 16;
  return time.year || time.month || time.day || time.hour || time.minute || time.second;
}

// A TZID that libical keeps as written: no quotes, separators or white space at its ends, and no
// '^', which libical reads as an escape ("^^" is '^', "^'" a quote, "^n" a line break).
bool plainTzid(std::string_view tzid) {
  if (tzid.empty() || tzid.size() > 256 || tzid.front() == ' ' || tzid.back() == ' ') return false;
  return std::all_of(tzid.begin(), tzid.end(), [](char c) {
    return c >= ' ' && c <= '~' && c != '"' && c != ',' && c != ';' && c != ':' && c != '^';
  });
}

// A line of `name` into `list`, as readWrittenExdate reads an EXDATE.
bool readWrittenList(std::string_view line, std::string_view name, IcsWrittenDates& into,
                     std::vector<IcsWrittenTime>& list) {
  if (line.substr(0, name.size()) != name) return false;
  size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon < name.size()) return false;
  std::string_view params = line.substr(name.size(), colon - name.size());
  std::string_view tzid;
  bool date = false, tzidSeen = false, valueSeen = false;
  while (!params.empty()) {
    if (params.front() != ';') return false;
    size_t next = params.find(';', 1);
    std::string_view param = params.substr(1, next == std::string_view::npos ? next : next - 1);
    params = next == std::string_view::npos ? std::string_view() : params.substr(next);
    if (param.substr(0, 5) == "TZID=" && !tzidSeen) {
      tzid = param.substr(5);
      tzidSeen = true;
    } else if ((param == "VALUE=DATE" || param == "VALUE=DATE-TIME") && !valueSeen) {
      date = param == "VALUE=DATE";
      valueSeen = true;
    } else {
      return false;
    }
  }
  auto known = std::find(into.tzids.begin(), into.tzids.end(), tzid);
  // A TZID the event named before was found plain then ("" stands for none: TZID= is odd).
  bool namedBefore = known != into.tzids.end() && !tzid.empty();
  if (tzidSeen && !namedBefore && !plainTzid(tzid)) return false;
  // Real events name a zone or two; the lines of further ones are left to libical.
  if (known == into.tzids.end() && into.tzids.size() >= 16) return false;
  auto index = static_cast<std::uint16_t>(known - into.tzids.begin());
  // A line with one odd value is libical's whole: what was taken of it is given back.
  size_t before = list.size();
  std::string_view values = line.substr(colon + 1);
  for (size_t at = 0;;) {
    size_t comma = values.find(',', at);
    IcsWrittenTime time;
    if (!readValue(values.substr(at, comma == std::string_view::npos ? comma : comma - at), date,
                   time)) {
      list.resize(before);
      return false;
    }
    time.tzid = index;
    list.push_back(time);
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  if (known == into.tzids.end()) into.tzids.emplace_back(tzid);
  return true;
}

}  // namespace

bool readWrittenExdate(std::string_view line, IcsWrittenDates& into) {
  return readWrittenList(line, "EXDATE", into, into.exdates);
}

bool readWrittenRdate(std::string_view line, IcsWrittenDates& into) {
  return readWrittenList(line, "RDATE", into, into.rdates);
}
