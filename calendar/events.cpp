/*
 * Answers a busy-time query by narrowing it in stages. eventsCommand settles the authorization and
 * the date range first, then listEvents reduces the store's calendars to the wanted ones and
 * starts the search. For each event found, a callback runs takeEvent, which filters it and appends
 * what eventJSON builds to the one array that listEvents returns. The callback's result tells the
 * search whether to go on.
 */
#include "events.h"

#include <unordered_set>

#include "instant_text.h"
#include "response.h"
#include "text.h"
#include "utf8.h"

namespace {

// The entry of one occurrence that passed the walk's tests.
Json eventJSON(const Event& event, const std::string& identifier) {
  static const Calendar noCalendar;
  const Calendar& calendar = event.calendar ? *event.calendar : noCalendar;
  std::string calendarTitle = clip(calendar.title, eventCalendarTitleLimit);
  Json entry = Json::object();
  // The fallback argument is evaluated even when an occurrence date exists, so startDate must be
  // set in every event that gets here; takeEvent sees to that.
  entry["id"] = occurrenceKey(identifier, event.occurrenceDate.value_or(*event.startDate));
  entry["calendarId"] = calendar.calendarIdentifier;
  entry["calendarTitle"] = calendarTitle.empty() ? "Calendar" : calendarTitle;
  entry["title"] = clip(event.title, eventTitleLimit);
  entry["start"] = formatDate(*event.startDate);
  if (event.endDate) entry["end"] = formatDate(*event.endDate);
  entry["allDay"] = event.isAllDay;
  entry["availability"] = availabilityName(event.availability);
  return entry;
}

// Adds the entry of `event` to `entries` unless the event is left out.
void takeEvent(const Event& event, Json& entries) {
  if (event.status == 3) return;  // cancelled
  if (availabilityName(event.availability) == "free") return;
  // This has to come before eventJSON, which dereferences the start unconditionally.
  if (!event.startDate) return;
  const std::string& identifier =
      event.eventIdentifier ? *event.eventIdentifier : event.calendarItemIdentifier;
  if (identifier.empty()) return;
  entries.push_back(eventJSON(event, identifier));
}

}  // namespace

std::string availabilityName(long availability) {
  if (availability == 1) return "free";
  if (availability == 2) return "tentative";
  return "busy";
}

std::string occurrenceKey(const std::string& identifier, Instant occurrence) {
  std::string valid = validUTF8(identifier);
  // Only the identifier is cut, before the rest is appended, so a long one cannot push out the
  // instant that tells the occurrences of a series apart.
  std::string key(firstCharacters(valid, eventKeyIdentifierLimit));
  key += '|';
  key += formatDate(occurrence);
  return key;
}

Json listEvents(Instant start, Instant end, const std::vector<std::string>& ids) {
  Json entries = Json::array();
  if (!canReadEvents() || ids.empty()) return entries;
  // Repeated ids collapse in the set, and each store calendar is tested once against it.
  std::unordered_set<std::string> wanted(ids.begin(), ids.end());
  std::vector<Calendar> kept;
  for (Calendar& calendar : storeCalendars()) {
    if (wanted.count(calendar.calendarIdentifier)) kept.push_back(std::move(calendar));
  }
  if (kept.empty()) return entries;
  // The store stops as soon as the 400th entry is in: later events are never examined.
  searchEvents(start, end, kept, [&entries](const Event& event) {
    // With 399 entries, an event that is taken makes 400 and ends the search, while one that is
    // left out keeps it going. The test before takeEvent holds the limit even if the callback is
    // called again after giving false.
    if (entries.size() >= eventLimit) return false;
    takeEvent(event, entries);
    return entries.size() < eventLimit;
  });
  return entries;
}

Json eventsCommand(const Request& request) {
  std::string name = currentAuthorization();
  if (name != "full") return failure("Apple Calendar is not allowed yet.", name);
  constexpr std::string_view rangeMessage = "Choose a date the diary can show.";
  std::optional<Instant> start = parseDate(request.start);
  if (!start) return failure(rangeMessage);
  std::optional<Instant> end = parseDate(request.end);
  if (!end) return failure(rangeMessage);
  // An empty range, with both ends equal, is refused like a reversed one.
  if (*end <= *start) return failure(rangeMessage);
  // A request without calendar ids is no failure: the empty list makes listEvents return an empty
  // array, and the answer is still "ok".
  std::vector<std::string> ids = request.calendarIds.value_or(std::vector<std::string>{});
  return response(true, "full", Json::array(), listEvents(*start, *end, ids));
}
