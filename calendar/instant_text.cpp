#include "instant_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// Reads exactly `width` decimal digits at `at`; none when any is missing.
std::optional<int> digitsAt(std::string_view text, std::size_t at, std::size_t width) {
  if (at + width > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool charAt(std::string_view text, std::size_t at, char expected) {
  return at < text.size() && text[at] == expected;
}

// "YYYY-MM-DDTHH:MM:SS" at the start of text, as a UTC instant before the zone is applied.
std::optional<Instant> readDateTime(std::string_view text) {
  auto year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
  auto hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (!charAt(text, 4, '-') || !charAt(text, 7, '-') || !charAt(text, 10, 'T') ||
      !charAt(text, 13, ':') || !charAt(text, 16, ':'))
    return std::nullopt;
  std::chrono::year_month_day date{std::chrono::year{*year},
                                   std::chrono::month{static_cast<unsigned>(*month)},
                                   std::chrono::day{static_cast<unsigned>(*day)}};
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  return std::chrono::sys_days{date} + hours{*hour} + minutes{*minute} + seconds{*second};
}

// The fraction after "." at `at`: 1 to 9 digits, kept to the millisecond. Moves `at` past it.
std::optional<milliseconds> readFraction(std::string_view text, std::size_t& at) {
  std::size_t first = at;
  int value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - first < 9) {
    if (at - first < 3) value = value * 10 + (text[at] - '0');
    ++at;
  }
  std::size_t count = at - first;
  if (count == 0 || (at < text.size() && text[at] >= '0' && text[at] <= '9')) return std::nullopt;
  for (std::size_t i = count; i < 3; ++i) value *= 10;
  return milliseconds{value};
}

// The zone designator that ends the text: "Z" or a signed "HH:MM" offset from UTC.
std::optional<minutes> readZone(std::string_view zone) {
  if (zone == "Z") return minutes{0};
  if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') return std::nullopt;
  auto hour = digitsAt(zone, 1, 2), minute = digitsAt(zone, 4, 2);
  if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
  minutes offset = hours{*hour} + minutes{*minute};
  return zone[0] == '-' ? -offset : offset;
}

}  // namespace

std::optional<Instant> parseDate(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::string_view view = *text;
  std::optional<Instant> local = readDateTime(view);
  if (!local) return std::nullopt;
  std::size_t at = 19;
  milliseconds fraction{0};
  if (charAt(view, at, '.')) {
    ++at;
    std::optional<milliseconds> read = readFraction(view, at);
    if (!read) return std::nullopt;
    fraction = *read;
  }
  std::optional<minutes> offset = readZone(view.substr(at));
  if (!offset) return std::nullopt;
  return *local + fraction - *offset;
}

std::string formatDate(Instant instant) {
  // The calendar types hold years -32767 to 32767; instants beyond are written at those ends.
  constexpr Instant earliest = std::chrono::sys_days{std::chrono::year::min() / 1 / 1};
  constexpr Instant latest =
      std::chrono::sys_days{std::chrono::year::max() / 12 / 31} + days{1} - milliseconds{1};
  instant = std::clamp(instant, earliest, latest);
  auto day = std::chrono::floor<days>(instant);
  std::chrono::year_month_day date{day};
  std::chrono::hh_mm_ss<milliseconds> time{instant - day};
  int year = static_cast<int>(date.year());
  // Written by hand: an answer writes three dates per event, and printf costs ten times more.
  char text[48];
  char* end = text;
  auto put = [&end](long long value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10) end[i] = static_cast<char>('0' + value % 10);
    end += width;
  };
  if (year >= 0 && year <= 9999)
    put(year, 4);
  else
    end += std::snprintf(text, sizeof text, "%+05d", year);
  *end++ = '-';
  put(static_cast<unsigned>(date.month()), 2);
  *end++ = '-';
  put(static_cast<unsigned>(date.day()), 2);
  *end++ = 'T';
  put(time.hours().count(), 2);
  *end++ = ':';
  put(time.minutes().count(), 2);
  *end++ = ':';
  put(time.seconds().count(), 2);
  *end++ = '.';
  put(time.subseconds().count(), 3);
  *end++ = 'Z';
  return std::string(text, end);
}
