// Calendar scales as months of days: the Gregorian calendar by our own day arithmetic, the
// others by ICU's calendars, asked for the fields of single days. The months found are kept for
// the process, as ICU's Chinese calendar takes tens of microseconds a day; each walk keeps its
// own record of the months it used as well, and pays for each once, whatever the process knew.
#include "ics_scale_linux.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "ical_linux.h"
#include "ics_days_linux.h"

struct CalendarScale {
  CalendarScale() = default;
  CalendarScale(const CalendarScale&) = delete;
  CalendarScale& operator=(const CalendarScale&) = delete;
  ~CalendarScale() {
    if (calendar) ical().calendars.ucal_close(calendar);
  }

  std::string name;               // lower case, as ICU names it
  UCalendar* calendar = nullptr;  // null: the proleptic Gregorian calendar
  bool lunar = false;             // months from new moon to new moon
  bool hebrew = false;            // ICU numbers Adar I as month 6 of 13
  int monthsPerYear = 12;         // of the scales that are not lunar, whose years never vary
  int lookupWork = 1;             // what a lookup costs, in periods of the walk
  std::int64_t lookupCost = 30;   // and in work units (the Gregorian calendar's day arithmetic)
  double meanYear = 365.2425;     // days, for first guesses
  std::int64_t referenceYear = 0, referenceYearFirst = 0;  // the year that holds day 0
  std::int64_t referenceFirst = 0;            // the first day of the month that holds day 0
  std::map<std::int64_t, ScaleMonth> months;  // months found, by first day; length 0: not yet known
};

namespace {

// Half away from zero, as llround rounds, for the day and month counts here (far below 2^52,
// where the fraction is exact). Written out so that the program needs no libm at start.
std::int64_t roundedToNearest(double value) {
  auto whole = static_cast<std::int64_t>(value);
  double fraction = value - static_cast<double>(whole);
  if (fraction >= 0.5) return whole + 1;
  if (fraction <= -0.5) return whole - 1;
  return whole;
}

constexpr double synodicMonth = 29.530588853;
// Days of the years 1 to 9999, and some months either side.
constexpr std::int64_t firstDay = -719162 - 400, lastDay = 2932896 + 400;
// Steps that correct a first guess: a guess is never more than a few months or years off.
constexpr int correctionLimit = 48;
// Months kept: for the process some sixteen centuries of each scale; for one walk a year and
// more, as much as a period looks at, after which it forgets them and pays for them again.
constexpr size_t processMonthLimit = 20000, walkMonthLimit = 64;

// ICU's names of its calendars. Not "dangi": ICU 72 keeps the new years of its Korean and
// Chinese calendars in one cache, so that one misplaces the other's days once both are used.
const char* const icuScales[] = {
    "buddhist",     "chinese",          "coptic",   "ethiopic",      "ethiopic-amete-alem",
    "hebrew",       "indian",           "islamic",  "islamic-civil", "islamic-rgsa",
    "islamic-tbla", "islamic-umalqura", "japanese", "persian",       "roc",
};

struct DayFields {
  std::int64_t year;
  int monthField;  // the month's place in its year from 0, in scales that are not lunar
  int number;
  bool leap;
  int dayOfMonth, dayOfYear;
};

std::optional<DayFields> fieldsOf(const CalendarScale& scale, std::int64_t day) {
  if (day < firstDay || day > lastDay) return std::nullopt;
  if (!scale.calendar) {
    Civil date = civilOf(day);
    int dayOfYear = static_cast<int>(day - dayNumber(date.year, 1, 1) + 1);
    return DayFields{date.year, date.month - 1, date.month, false, date.day, dayOfYear};
  }
  const IcuCalendarFunctions& icu = ical().calendars;
  UErrorCode status = U_ZERO_ERROR;
  icu.ucal_setMillis(scale.calendar, static_cast<double>(day) * 86400000.0, &status);
  int year = icu.ucal_get(scale.calendar, UCAL_EXTENDED_YEAR, &status);
  int month = icu.ucal_get(scale.calendar, UCAL_MONTH, &status);
  bool leap = icu.ucal_get(scale.calendar, UCAL_IS_LEAP_MONTH, &status) != 0;
  int dayOfMonth = icu.ucal_get(scale.calendar, UCAL_DAY_OF_MONTH, &status);
  int dayOfYear = icu.ucal_get(scale.calendar, UCAL_DAY_OF_YEAR, &status);
  if (U_FAILURE(status) || month < 0 || month > 12 || dayOfMonth < 1 || dayOfMonth > 31 ||
      dayOfYear < 1 || dayOfYear > 390)
    return std::nullopt;
  DayFields fields{year, month, month + 1, leap, dayOfMonth, dayOfYear};
  // Hebrew months as RFC 7529 numbers them: Adar I is 5L, Adar (Adar II) 6, Nisan 7.
  if (scale.hebrew && month >= 5) fields.number = month == 5 ? 5 : month, fields.leap = month == 5;
  return fields;
}

// The month that holds `day`, read from the fields of `day`; its length is not known yet.
ScaleMonth monthFrom(const CalendarScale& scale, std::int64_t day, const DayFields& fields) {
  ScaleMonth month;
  month.first = day - fields.dayOfMonth + 1;
  month.number = fields.number;
  month.leap = fields.leap;
  month.year = fields.year;
  month.yearFirst = day - fields.dayOfYear + 1;
  // New moons stray from their mean by far less than half a month, so the months between two
  // first days are their distance in mean months, rounded.
  month.index =
      scale.lunar
          ? roundedToNearest(static_cast<double>(month.first - scale.referenceFirst) / synodicMonth)
          : month.year * scale.monthsPerYear + fields.monthField;
  return month;
}

void remember(std::map<std::int64_t, ScaleMonth>& months, const ScaleMonth& month, size_t limit) {
  if (months.size() >= limit) months.clear();
  months.insert_or_assign(month.first, month);
}

// The month with its length, from the next month's first day: 31 days on lies in the next
// month, as no month is longer and no two months in a row are shorter together. The next month
// is remembered too, so that months in a row cost one lookup each.
std::optional<ScaleMonth> withLength(CalendarScale& scale, ScaleMonth month) {
  std::int64_t probe = month.first + 31;
  auto fields = fieldsOf(scale, probe);
  if (!fields) return std::nullopt;
  ScaleMonth next = monthFrom(scale, probe, *fields);
  if (next.first <= month.first) return std::nullopt;
  month.length = static_cast<int>(next.first - month.first);
  if (scale.months.find(next.first) == scale.months.end())
    remember(scale.months, next, processMonthLimit);
  remember(scale.months, month, processMonthLimit);
  return month;
}

// The month that holds `day`, as the process knows it or ICU tells.
std::optional<ScaleMonth> monthHolding(CalendarScale& scale, std::int64_t day) {
  auto after = scale.months.upper_bound(day);
  if (after != scale.months.begin()) {
    ScaleMonth month = std::prev(after)->second;
    auto known = month.length != 0 ? std::optional(month) : withLength(scale, month);
    if (known && day < known->first + known->length) return known;
  }
  auto fields = fieldsOf(scale, day);
  if (!fields) return std::nullopt;
  return withLength(scale, monthFrom(scale, day, *fields));
}

std::unique_ptr<CalendarScale> openScale(const std::string& name) {
  auto scale = std::make_unique<CalendarScale>();
  scale->name = name;
  if (name != "gregorian") {
    const IcuCalendarFunctions& icu = ical().calendars;
    if (!ical().calendarsComplete) return nullptr;
    std::string locale = "@calendar=" + name;
    const UChar utc[] = {'U', 'T', 'C'};
    UErrorCode status = U_ZERO_ERROR;
    scale->calendar = icu.ucal_open(utc, 3, locale.c_str(), UCAL_DEFAULT, &status);
    if (!scale->calendar) return nullptr;
    // ICU gives its Gregorian calendar for a name it does not know, and may give a near one.
    const char* type = U_SUCCESS(status) ? icu.ucal_getType(scale->calendar, &status) : nullptr;
    int months = icu.ucal_getLimit(scale->calendar, UCAL_MONTH, UCAL_MAXIMUM, &status) + 1;
    if (U_FAILURE(status) || !type || name != type || months < 12 || months > 13) return nullptr;
    scale->monthsPerYear = months;
    scale->hebrew = name == "hebrew";
    scale->lunar = scale->hebrew || name == "chinese" || name.rfind("islamic", 0) == 0;
    if (name.rfind("islamic", 0) == 0) scale->meanYear = 354.36667;
    // ICU computes Chinese months from the places of sun and moon: some 70 us a lookup, where
    // the others take a few, and a period of the walk about ten.
    if (name == "chinese") scale->lookupWork = 16;
    // In work units: two days asked of ICU, some 70 us in the Chinese calendar, 1 to 3 us in the
    // others.
    scale->lookupCost = name == "chinese" ? 10000 : 400;
  }
  auto fields = fieldsOf(*scale, 0);
  if (!fields) return nullptr;
  scale->referenceYear = fields->year;
  scale->referenceYearFirst = 1 - fields->dayOfYear;
  scale->referenceFirst = 1 - fields->dayOfMonth;
  return scale;
}

// A month from a first guess, moved month by month to the one of index `target`.
std::optional<ScaleMonth> correctedMonth(ScaleMonths& months, std::optional<ScaleMonth> month,
                                         std::int64_t target) {
  for (int steps = 0; month && month->index != target; ++steps) {
    if (steps == correctionLimit) return std::nullopt;
    month = month->index < target ? scaleMonthOf(months, month->first + month->length)
                                  : scaleMonthOf(months, month->first - 1);
  }
  return month;
}

}  // namespace

std::shared_ptr<ScaleMonths> scaleMonths(const char* name) {
  static std::map<std::string, std::unique_ptr<CalendarScale>> scales;
  std::string lower;
  for (const char* c = name; *c && lower.size() <= 32; ++c)
    lower += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c + 32 : *c);
  bool known = lower == "gregorian" || std::any_of(std::begin(icuScales), std::end(icuScales),
                                                   [&](const char* n) { return lower == n; });
  if (!known) return nullptr;
  auto found = scales.find(lower);
  if (found == scales.end()) found = scales.emplace(lower, openScale(lower)).first;
  if (!found->second) return nullptr;
  auto months = std::make_shared<ScaleMonths>();
  months->scale = found->second.get();
  return months;
}

bool isGregorian(const ScaleMonths& months) {
  return !months.scale->calendar;
}

std::optional<ScaleMonth> scaleMonthOf(ScaleMonths& months, std::int64_t day) {
  if (day < firstDay || day > lastDay) return std::nullopt;
  auto after = months.known.upper_bound(day);
  if (after != months.known.begin() &&
      day < std::prev(after)->first + std::prev(after)->second.length)
    return std::prev(after)->second;
  auto month = monthHolding(*months.scale, day);
  if (!month) return std::nullopt;
  months.work += months.scale->lookupWork;
  months.cost += months.scale->lookupCost;
  remember(months.known, *month, walkMonthLimit);
  return month;
}

std::optional<ScaleMonth> scaleMonthAfter(ScaleMonths& months, const ScaleMonth& month,
                                          std::int64_t count) {
  if (count < -200000 || count > 200000) return std::nullopt;
  const CalendarScale& scale = *months.scale;
  std::int64_t target = month.index + count;
  if (scale.lunar) {
    double days = static_cast<double>(count) * synodicMonth + synodicMonth / 2;
    return correctedMonth(months, scaleMonthOf(months, month.first + roundedToNearest(days)),
                          target);
  }
  std::int64_t year = floorDiv(target, scale.monthsPerYear);
  return correctedMonth(months, scaleYearStart(months, year), target);
}

std::optional<ScaleMonth> scaleYearStart(ScaleMonths& months, std::int64_t year) {
  const CalendarScale& scale = *months.scale;
  std::int64_t years = year - scale.referenceYear;
  if (years < -12000 || years > 12000) return std::nullopt;
  double guess = (static_cast<double>(years) + 0.5) * scale.meanYear;
  auto month = scaleMonthOf(months, scale.referenceYearFirst + roundedToNearest(guess));
  for (int steps = 0; month && month->year != year; ++steps) {
    if (steps == correctionLimit) return std::nullopt;
    // Years have 353 to 385 days: 386 days on from a year's first day is in the next year.
    month = month->year < year ? scaleMonthOf(months, month->yearFirst + 386)
                               : scaleMonthOf(months, month->yearFirst - 1);
  }
  return month ? scaleMonthOf(months, month->yearFirst) : std::nullopt;
}

int scaleYearLength(ScaleMonths& months, std::int64_t yearFirst) {
  auto next = scaleMonthOf(months, yearFirst + 386);
  return next ? static_cast<int>(next->yearFirst - yearFirst) : 0;
}
