// The store's event search on Linux: each calendar is a folder of .ics files in the vdir tree.
#include <set>

#include "occurrences_linux.h"
#include "store.h"
#include "vdir_linux.h"

void searchEvents(Instant start, Instant end, const std::vector<Calendar>& calendars,
                  const std::function<bool(const Event&)>& take) {
  std::string root = calendarStoreRoot();
  std::set<std::string> seen;
  std::vector<CalendarFolder> folders;
  for (const Calendar& calendar : calendars) {
    // A calendar handed twice is searched once: its events must not come twice.
    if (!seen.insert(calendar.calendarIdentifier).second) continue;
    folders.push_back({&calendar, calendarFolder(root, calendar.calendarIdentifier)});
  }
  searchFolders(start, end, folders, take);
}
