#include "ics_time_linux.h"

#include "ical_linux.h"
#include "ics_zone_list_linux.h"
#include "ics_zone_years_linux.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// libical's test for a time that is none, read here: every time read is tested, some for each
// of thousands of dates.
bool nullTime(const icaltimetype& t) {
  return t.second + t.minute + t.hour + t.day + t.month + t.year == 0;
}

bool plausible(const icaltimetype& t) {
  bool date = !nullTime(t) && t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 &&
              t.day >= 1 && t.day <= 31;
  return date && (t.is_date || (t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 &&
                                t.second >= 0 && t.second <= 60));
}

std::chrono::sys_days civilDay(const icaltimetype& t) {
  return std::chrono::sys_days(std::chrono::year(t.year) / t.month / t.day);
}

Instant utcInstant(const icaltimetype& t) {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(
      civilDay(t) + hours(t.hour) + minutes(t.minute) + seconds(t.second));
}

// The offset of local time from UTC at an instant (seconds since 1970), by the C library's
// rules, so that TZ and /etc/localtime mean what they mean to every other program on the machine.
std::optional<std::int64_t> localOffsetAt(std::int64_t utcSeconds) {
  std::time_t when = utcSeconds;
  std::tm fields{};
  if (!localtime_r(&when, &fields)) return std::nullopt;
  return fields.tm_gmtoff;
}

// A local wall time read as zoned times are (see zonedInstant): of the offsets in force a day
// before and a day after, the one that gives back the wall time; the one before when both do (a
// wall time that occurs twice is the first) or neither does (a skipped one). Not mktime, which
// reads a wall time that occurs twice by the offset of its own previous call in the process.
std::optional<Instant> localInstant(const icaltimetype& t, bool midnight) {
  icaltimetype fields = t;
  if (midnight) fields.hour = fields.minute = fields.second = 0;
  std::int64_t wall = std::chrono::floor<seconds>(utcInstant(fields)).time_since_epoch().count();
  auto before = localOffsetAt(wall - wallDaySeconds), after = localOffsetAt(wall + wallDaySeconds);
  if (!before || !after) return std::nullopt;
  auto givesWall = [&](std::int64_t offset) { return localOffsetAt(wall - offset) == offset; };
  std::int64_t offset = !givesWall(*before) && givesWall(*after) ? *after : *before;
  return Instant(seconds(wall - offset));
}

// Names that the system zone database may be asked for: they become file paths below it.
bool safeZoneName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name.front() == '/') return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == '+' || c == '/';
    if (!ok) return false;
  }
  return name.find("..") == std::string::npos && name.find("//") == std::string::npos;
}

std::string windowsZoneName(const std::string& tzid) {
  if (tzid.size() > 64) return {};
  UChar windows[65], system[128];
  for (size_t i = 0; i < tzid.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(tzid[i]);
    if (c >= 0x80) return {};
    windows[i] = c;
  }
  UErrorCode status = U_ZERO_ERROR;
  if (!ical().windowsZone) return {};
  int32_t length =
      ical().windowsZone(windows, static_cast<int32_t>(tzid.size()), nullptr, system, 128, &status);
  if (U_FAILURE(status) || length <= 0 || length >= 128) return {};
  std::string name;
  for (int32_t i = 0; i < length; ++i) name += static_cast<char>(system[i] & 0x7F);
  return name;
}

// The fields of a wall time given in seconds since 1970 (no zone).
icaltimetype fieldsAt(WallSeconds wall) {
  std::int32_t day = wallDayOf(wall);
  std::chrono::year_month_day date{std::chrono::sys_days(days(day))};
  WallSeconds clock = wall - std::int64_t{day} * wallDaySeconds;
  icaltimetype time = ical().icaltime_null_time();
  time.year = static_cast<int>(date.year());
  time.month = static_cast<int>(static_cast<unsigned>(date.month()));
  time.day = static_cast<int>(static_cast<unsigned>(date.day()));
  time.hour = static_cast<int>(clock / 3600);
  time.minute = static_cast<int>(clock / 60 % 60);
  time.second = static_cast<int>(clock % 60);
  return time;
}

// libical reads a wall time around a change of summer time with the offset after the change.
// Read it as RFC 5545 says, and as the C library reads local time: a time that occurs twice is
// the first, and a time that the change skips is read with the offset before it (02:30 on the
// day the clocks go from 02:00 to 03:00 is 03:30).
Instant zonedInstant(const icaltimetype& time, Instant read) {
  auto zone = const_cast<icaltimezone*>(time.zone);
  auto epochSeconds = [](Instant at) {
    return std::chrono::floor<seconds>(at).time_since_epoch().count();
  };
  WallSeconds wall = wallSecondsOf(time);
  Instant dayBefore = read - days(1);
  WallSeconds offsetBefore = wallSecondsAt(dayBefore, zone) - epochSeconds(dayBefore);
  if (offsetBefore == wall - epochSeconds(read)) return read;
  Instant earlier = read + seconds(wall - offsetBefore - epochSeconds(read));
  return wallSecondsAt(earlier, zone) == wall || wallSecondsAt(read, zone) != wall ? earlier : read;
}

struct ZoneFree {
  void operator()(icaltimezone* zone) const { ical().icaltimezone_free(zone, 1); }
};
using OwnedZone = std::unique_ptr<icaltimezone, ZoneFree>;

// A zone made of a VTIMEZONE, which it keeps; null when libical refuses it.
OwnedZone zoneOf(icalcomponent* component) {
  OwnedZone zone(ical().icaltimezone_new());
  if (!zone || !ical().icaltimezone_set_component(zone.get(), component)) {
    ical().icalcomponent_free(component);
    zone.reset();
  }
  return zone;
}

// Copies that read a zone kept for the process as it reads itself, for spans of years: one whose
// rules begin 400 years later (laterZoneCopy), from `laterFrom` on, and one whose rules are
// written out as dates (listedZoneCopy), up to listedLastYear, made when the zone is first read:
// of the later copy, when there is one, and so from `laterFrom` on too.
struct ZoneCopies {
  OwnedZone later;
  int laterFrom = 0;
  OwnedZone listed;
  bool listedTried = false;
  std::optional<std::optional<std::int64_t>> reach;  // zoneReach, once asked
};

std::map<const icaltimezone*, ZoneCopies>& zoneCopies() {
  static std::map<const icaltimezone*, ZoneCopies> copies;
  return copies;
}

// Notes `zone` (kept for the process, made of `component`) as one whose times are read through
// its copies.
void addCopies(icaltimezone* zone, icalcomponent* component) {
  ZoneCopies& copies = zoneCopies()[zone];
  LaterZone later = laterZoneCopy(component);
  if (later.component) copies.later = zoneOf(later.component);
  if (copies.later) copies.laterFrom = later.fromYear;
}

// The listed copy of a zone: of its later copy, when it has one, which starts centuries later.
void makeListed(icaltimezone* zone, ZoneCopies& copies) {
  copies.listedTried = true;
  icaltimezone* source = copies.later ? copies.later.get() : zone;
  icalcomponent* component = ical().icaltimezone_get_component(source);
  icalcomponent* listed = component ? listedZoneCopy(component) : nullptr;
  if (listed) copies.listed = zoneOf(listed);
}

// The zone to convert a time of `year` in `zone` with: one of its copies for the years it reads.
icaltimezone* zoneForYear(icaltimezone* zone, int year) {
  static const icaltimezone* lastZone = nullptr;
  static ZoneCopies* lastCopies = nullptr;
  if (zone != lastZone) {
    auto found = zoneCopies().find(zone);
    if (found == zoneCopies().end()) return zone;
    lastZone = zone;
    lastCopies = &found->second;
  }
  ZoneCopies& copies = *lastCopies;
  if (year < listedLastYear && !copies.listedTried) makeListed(zone, copies);
  bool later = copies.later && year >= copies.laterFrom;
  if (copies.listed && (later || !copies.later) && year < listedLastYear)
    return copies.listed.get();
  return later ? copies.later.get() : zone;
}

// The copy kept for the process of a file's zone with this text (freed at exit); null past
// the bound.
icaltimezone* keptZone(icalcomponent* component) {
  static std::map<std::string, OwnedZone> kept;
  const char* text = ical().icalcomponent_as_ical_string(component);
  if (!text) return nullptr;
  auto found = kept.find(text);
  if (found != kept.end()) return found->second.get();
  if (kept.size() >= 32) return nullptr;
  icalcomponent* copy = ical().icalcomponent_new_clone(component);
  OwnedZone& zone = kept[text];
  zone = copy ? zoneOf(copy) : nullptr;
  if (zone) addCopies(zone.get(), component);
  return zone.get();
}

// A zone of the system zone database by its name, or, with `windows`, by a Windows zone name.
icaltimezone* systemZone(const std::string& tzid, bool windows) {
  // The process keeps every zone it has looked up; there are few, and libical keeps them anyway.
  static std::map<std::pair<std::string, bool>, icaltimezone*> known;
  // Most times of a store name the zone that the time read before named.
  static const std::pair<const std::pair<std::string, bool>, icaltimezone*>* last = nullptr;
  if (last && last->first.second == windows && last->first.first == tzid) return last->second;
  auto found = known.find({tzid, windows});
  if (found != known.end()) {
    last = &*found;
    return found->second;
  }
  icaltimezone* zone = nullptr;
  if (!windows && safeZoneName(tzid)) zone = ical().icaltimezone_get_builtin_timezone(tzid.c_str());
  if (!windows && !zone && tzid.rfind("/freeassociation.sourceforge.net/", 0) == 0)
    zone = ical().icaltimezone_get_builtin_timezone_from_tzid(tzid.c_str());
  if (windows) {
    std::string mapped = windowsZoneName(tzid);
    if (safeZoneName(mapped)) zone = ical().icaltimezone_get_builtin_timezone(mapped.c_str());
  }
  if (known.size() >= 1000) return zone;
  known.emplace(std::make_pair(tzid, windows), zone);
  // Its rules begin with the zone's history, never centuries early: no later copy.
  if (zone) zoneCopies().try_emplace(zone);
  return zone;
}

// zoneReach, read from the zone's STANDARD and DAYLIGHT parts.
std::optional<std::int64_t> partsReach(icaltimezone* zone) {
  icalcomponent* component = ical().icaltimezone_get_component(zone);
  std::optional<std::int64_t> reach;
  if (component) reach = 0;
  for (icalcomponent* part =
           component ? ical().icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT)
                     : nullptr;
       part && reach;
       part = ical().icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
    icalproperty* from = ical().icalcomponent_get_first_property(part, ICAL_TZOFFSETFROM_PROPERTY);
    icalproperty* to = ical().icalcomponent_get_first_property(part, ICAL_TZOFFSETTO_PROPERTY);
    if (!from || !to) {
      reach.reset();
      break;
    }
    std::int64_t most = std::max(std::abs(std::int64_t{ical().icalproperty_get_tzoffsetfrom(from)}),
                                 std::abs(std::int64_t{ical().icalproperty_get_tzoffsetto(to)}));
    reach = std::max(*reach, most);
  }
  return reach;
}

// The zones of the file being read as libical gives them for their TZIDs, sorted: those left
// the file's own, and those that a kept copy stands for.
std::vector<const icaltimezone*>& ownZones() {
  static std::vector<const icaltimezone*> zones;
  return zones;
}

// The zones that shareFileZones gave for the VCALENDARs of the file being read, by TZID.
std::map<std::pair<icalcomponent*, std::string>, icaltimezone*>& fileZones() {
  static std::map<std::pair<icalcomponent*, std::string>, icaltimezone*> zones;
  return zones;
}

}  // namespace

void shareFileZones(const std::vector<icalcomponent*>& calendars,
                    bool (*ordinary)(icalcomponent* zone)) {
  fileZones().clear();
  ownZones().clear();
  for (icalcomponent* calendar : calendars) {
    for (icalcomponent* c =
             ical().icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT);
         c; c = ical().icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
      icalproperty* property = ical().icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
      const char* tzid = property ? ical().icalproperty_get_tzid(property) : nullptr;
      if (!tzid || !*tzid) continue;
      // The zone that libical itself gives for the TZID, should the file hold it twice.
      icaltimezone* own = ical().icalcomponent_get_timezone(calendar, tzid);
      icalcomponent* component = own ? ical().icaltimezone_get_component(own) : nullptr;
      icaltimezone* kept = component && ordinary(component) ? keptZone(component) : nullptr;
      if (kept) fileZones()[{calendar, tzid}] = kept;
      if (own) ownZones().push_back(own);
    }
  }
  std::sort(ownZones().begin(), ownZones().end(), std::less<>());
}

bool isFileZone(const icaltimezone* zone) {
  return zone && std::binary_search(ownZones().begin(), ownZones().end(), zone,
                                    std::less<const icaltimezone*>());
}

icaltimezone* zoneForTzid(const char* tzid, icalcomponent* calendar) {
  if (!tzid || !*tzid) return nullptr;
  // A TZID that the system zone database knows is read from it: its rules are current, and it
  // is expanded once per process instead of once per file that carries a copy.
  if (icaltimezone* system = systemZone(tzid, false)) return system;
  if (calendar) {
    auto shared = fileZones().find({calendar, tzid});
    if (shared != fileZones().end()) return shared->second;
    if (icaltimezone* own = ical().icalcomponent_get_timezone(calendar, tzid)) return own;
  }
  return systemZone(tzid, true);
}

std::optional<std::int64_t> zoneReach(icaltimezone* zone) {
  if (!zone) return wallDaySeconds * 2;
  if (zone == ical().icaltimezone_get_utc_timezone()) return 0;
  // A zone kept for the process never changes: its reach is found once.
  auto kept = zoneCopies().find(zone);
  if (kept == zoneCopies().end()) return partsReach(zone);
  if (!kept->second.reach) kept->second.reach = partsReach(zone);
  return *kept->second.reach;
}

bool isSystemZone(const std::string& tzid) {
  return systemZone(tzid, false) != nullptr;
}

std::optional<Instant> instantOf(icaltimetype time) {
  if (!plausible(time)) return std::nullopt;
  if (time.is_date) return localInstant(time, true);
  if (ical().icaltime_is_utc(time)) return utcInstant(time);
  if (time.zone) {
    icaltimetype read = time;
    read.zone = zoneForYear(const_cast<icaltimezone*>(time.zone), time.year);
    icaltimetype utc =
        ical().icaltime_convert_to_zone(read, ical().icaltimezone_get_utc_timezone());
    if (!plausible(utc)) return std::nullopt;
    return zonedInstant(time, utcInstant(utc));
  }
  return localInstant(time, false);
}

std::int32_t wallDay(icaltimetype time) {
  if (!plausible(time)) return INT32_MIN;
  return static_cast<std::int32_t>(civilDay(time).time_since_epoch().count());
}

WallSeconds wallSecondsOf(icaltimetype time) {
  if (!plausible(time)) return wallUnknown;
  WallSeconds clock = time.is_date ? 0 : time.hour * 3600 + time.minute * 60 + time.second;
  return std::int64_t{wallDay(time)} * wallDaySeconds + clock;
}

std::optional<Instant> instantOfWall(WallSeconds wall, icaltimezone* zone, bool date) {
  // Years 1 to 9999, as instantOf reads them.
  if (wall < firstWall || wall > lastWall) return std::nullopt;
  icaltimetype time = fieldsAt(wall);
  time.is_date = date;
  time.zone = date ? nullptr : zone;
  return instantOf(time);
}

Instant endAfter(Instant start, WallSeconds wall, icaltimezone* zone, bool date, std::int64_t days,
                 std::chrono::milliseconds exact) {
  Instant base = start;
  if (date || days != 0)
    base = instantOfWall(wall + days * wallDaySeconds, zone, date).value_or(start);
  return std::max(start, base + exact);
}

icaltimetype wallTimeOf(Instant instant, icaltimezone* zone) {
  auto whole = std::chrono::floor<seconds>(instant);
  icaltimetype utc = fieldsAt(whole.time_since_epoch().count());
  utc.zone = ical().icaltimezone_get_utc_timezone();
  if (zone) {
    icaltimetype wall = ical().icaltime_convert_to_zone(utc, zoneForYear(zone, utc.year));
    wall.zone = zone;
    return wall;
  }
  // Not to_time_t, which goes through the clock's nanoseconds: they end within 292 years of 1970.
  std::time_t when = whole.time_since_epoch().count();
  std::tm fields{};
  if (!localtime_r(&when, &fields)) return utc;
  icaltimetype local = ical().icaltime_null_time();
  local.year = fields.tm_year + 1900;
  local.month = fields.tm_mon + 1;
  local.day = fields.tm_mday;
  local.hour = fields.tm_hour;
  local.minute = fields.tm_min;
  local.second = fields.tm_sec;
  return local;
}

WallSeconds wallSecondsAt(Instant instant, icaltimezone* zone) {
  return wallSecondsOf(wallTimeOf(instant, zone));
}

std::optional<Instant> localMidnight(std::int32_t day) {
  return instantOfWall(std::int64_t{day} * wallDaySeconds, nullptr, true);
}
