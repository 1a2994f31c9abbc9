// The store's event search on Linux: each calendar is a folder of .ics files (a vdir).
#include <cstdlib>
#include <set>

#include "occurrences_linux.h"
#include "store.h"

namespace {

// The folder that holds one folder per calendar.
std::string storeRoot() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data) return std::string(data) + "/calendars";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.local/share/calendars";
}

bool plainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

void searchEvents(Instant start, Instant end, const std::vector<Calendar>& calendars,
                  const std::function<bool(const Event&)>& take) {
  std::string root = storeRoot();
  std::set<std::string> seen;
  std::vector<CalendarFolder> folders;
  for (const Calendar& calendar : calendars) {
    if (!plainName(calendar.calendarIdentifier) || !seen.insert(calendar.calendarIdentifier).second)
      continue;
    folders.push_back({&calendar, root + "/" + calendar.calendarIdentifier});
  }
  searchFolders(start, end, folders, take);
}
