// The events of one iCalendar file, read with libical, each as a lazy sequence of occurrences.
#pragma once

#include <libical/ical.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ics_rule_linux.h"
#include "instant.h"
#include "store.h"

struct IcsLines;

// Bounds on the work that one file may cause, whatever it holds. Expanding its rules is counted
// in work units (see ics_rule_linux.h), never timed, so that where a file's events stop giving
// instances is the same on every machine and under any load: the bound is about a second of
// the worst work here, and no real file comes near it.
inline constexpr std::int64_t icsFileWorkLimit = 200'000'000;  // work units expanding its rules
inline constexpr std::int64_t icsSeriesStepLimit = 100000;     // instances walked, and rule periods
                                                               // looked at, per event
inline constexpr size_t icsTitleByteLimit = 65536;             // SUMMARY bytes handed on

// Deleter for what libical gives.
void freeComponent(icalcomponent* component);

// The parsed file, kept alive as long as any of its events is walked (rules refer to its zones).
struct IcsDocument {
  std::unique_ptr<icalcomponent, void (*)(icalcomponent*)> root{nullptr, freeComponent};
};

// What expanding the rules of one file has cost so far, shared by all of its series.
struct IcsFileBudget {
  std::int64_t spent = 0;  // work units
};

// Whether the file's work is spent: its events give no more instances, and need not be read.
inline bool spentUp(const IcsFileBudget& budget) {
  return budget.spent >= icsFileWorkLimit;
}

// One instance of an event before the range test: where it starts and ends.
struct IcsInstance {
  Instant start;
  Instant end;
  WallSeconds wall = 0;   // the start on the wall clock of the event's own zone
  bool fixedEnd = false;  // the end is its own (an RDATE period), not the series' length
  Instant original = {};  // the start the series gives it, before a later override moved it
};

// One recurrence rule being walked. A wall time that a change of summer time skips is read as a
// later instant than the wall times just after the change, which the walk reaches later: an
// instance waits until the walk has passed the wall time that its instant shows.
struct IcsRule {
  RecurWalk walk;
  std::optional<IcsInstance> pending;  // the rule's next instance by start
  struct Waiting {
    IcsInstance instance;
    WallSeconds shows;  // the wall time of its instant
  };
  std::vector<Waiting> waiting;  // by start
  WallSeconds walked = 0;        // the wall time given by the walk last
};

// One VEVENT: a single event, a series (DTSTART, RRULE, RDATE, less EXDATE and the instances
// that overrides replace), or an override of one instance of a series. An override with
// RANGE=THISANDFUTURE also changes the later instances of its series: they are walked as a
// series of their own, a window of the instances moved by the override's shift.
struct IcsSeries {
  std::shared_ptr<IcsDocument> document;
  std::shared_ptr<IcsFileBudget> budget;  // the file's
  Event event;                            // what every occurrence shares; dates unset
  std::optional<Instant> recurrenceId;    // set for an override: the instance it replaces
  bool thisAndFuture = false;             // the override holds for the later instances too
  std::optional<WallSeconds> midnightId;  // a RECURRENCE-ID that is a time at midnight
  icaltimezone* zone = nullptr;           // null: local time
  bool allDay = false;
  std::chrono::milliseconds length{0};  // exact length of a timed instance
  int lengthDays = 0;                   // length of an all-day instance in calendar days
  std::vector<IcsInstance> dates;       // DTSTART and RDATEs, by start
  size_t nextDate = 0;
  std::vector<IcsRule> rules;
  std::vector<Instant> excluded;           // EXDATE instants, sorted
  std::vector<std::int32_t> excludedDays;  // EXDATE dates that exclude a whole day, sorted
  std::vector<Instant> overridden;         // RECURRENCE-IDs of this series' overrides, sorted
  std::optional<Instant> windowStart;      // instances given start here (original starts)
  std::optional<Instant> windowEnd;        // and end before this
  WallSeconds shift = 0;                   // added to every instance's wall time
  std::optional<Instant> last;             // start of the instance given last
  std::int64_t steps = 0;
  std::int64_t owedSteps = 0;  // RDATEs before the range left unread: steps all the same
  std::int64_t periods = 0;    // rule periods looked at
  bool finished = false;
};

// Parses `text` (an iCalendar file named `fileName` in `calendar`'s folder) and gives its
// VEVENTs, rules positioned for occurrences overlapping [start, end). A text that libical cannot
// parse, or that holds no usable VEVENT, gives an empty list. Never throws or fails otherwise.
std::vector<IcsSeries> readIcsSeries(const std::string& text, const Calendar& calendar,
                                     std::string_view fileName, Instant start, Instant end);
// The same for a file being read (see ics_lines_linux.h), which is never held whole.
std::vector<IcsSeries> readIcsSeries(IcsLines& lines, const Calendar& calendar,
                                     std::string_view fileName, Instant start, Instant end);

// The next instance of `series` that overlaps [start, end), in order of start; none when the
// series has no more (or has used up its bounded work).
std::optional<IcsInstance> nextOccurrence(IcsSeries& series, Instant start, Instant end);

// Whether `series` has used up its bounded work, or its file has: it gives no more instances.
bool usedUp(const IcsSeries& series);

// The store event of one occurrence of `series`: its event with the dates of `instance`.
const Event& occurrenceEvent(IcsSeries& series, const IcsInstance& instance);

// The work units (ics_rule_linux.h) of a conversion between a wall time and an instant: of
// `wall` in `zone` (null: local time), of a wall time of `series`, or of reading `time`. Reading
// an event's times is paid from its file's budget as walking its rules is.
std::int64_t zoneWork(const icaltimezone* zone, bool date, WallSeconds wall);
std::int64_t conversionCost(const IcsSeries& series, WallSeconds wall);
std::int64_t timeWork(const icaltimetype& time);
// The same for a time whose wall time (wallSecondsOf) is at hand.
std::int64_t timeWork(const icaltimetype& time, WallSeconds wall);

// Starts the walks of the RRULEs of `event` (whose DTSTART is `start`), positioned near `from`
// and stopping a little after `to`. Rules that cannot be walked are left out.
void startRules(IcsSeries& series, icalcomponent* event, icaltimetype start, Instant from,
                Instant to);
