/*
 * Builds the status answer from the authorization name and the store's calendars, each turned into
 * an entry whose texts are clipped.
 */
#include "listing.h"

#include "response.h"
#include "text.h"

namespace {

std::string clipOr(const std::string& text, std::string_view fallback) {
  std::string clipped = clip(text, calendarTitleLimit);
  // Tested after clipping, so the fallback also covers a text that clipping leaves empty.
  return clipped.empty() ? std::string(fallback) : clipped;
}

}  // namespace

Json calendarJSON(const Calendar& calendar) {
  Json entry = Json::object();
  entry["id"] = calendar.calendarIdentifier;
  entry["title"] = clipOr(calendar.title, "Calendar");
  entry["source"] = clipOr(calendar.sourceTitle, "On this Mac");
  return entry;
}

Json listCalendars() {
  Json entries = Json::array();
  if (!canReadEvents()) return entries;
  std::vector<Calendar> calendars = storeCalendars();
  for (std::size_t i = 0; i < calendars.size() && i < calendarLimit; ++i)
    entries.push_back(calendarJSON(calendars[i]));
  return entries;
}

Json statusCommand() {
  std::string name = currentAuthorization();
  // The array can be empty even for "full", because listCalendars makes its own check with
  // canReadEvents.
  Json calendars = name == "full" ? listCalendars() : Json::array();
  return response(true, name, std::move(calendars), Json::array());
}
