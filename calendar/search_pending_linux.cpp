// Until the iCalendar event search is in place, the Linux store offers no events.
#include "store.h"

void searchEvents(Instant, Instant, const std::vector<Calendar>&,
                  const std::function<bool(const Event&)>&) {}
