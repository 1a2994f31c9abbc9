// The occurrences of the events in calendar folders of .ics files, merged in order of start.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "instant.h"
#include "store.h"

// One calendar and the folder that holds its .ics files.
struct CalendarFolder {
  const Calendar* calendar = nullptr;
  std::string path;
};

// Hands every occurrence overlapping [start, end) of the events in the `*.ics` files of
// `folders` to `take`, in order of start (ties: folder order, then file name, then place in the
// file), until `take` returns false or none is left. Files are read only as far as the order
// needs them: one that cannot touch the range is never parsed. A folder or file that cannot be
// read, and a file that is too large or broken, add nothing; the others are still given.
void searchFolders(Instant start, Instant end, const std::vector<CalendarFolder>& folders,
                   const std::function<bool(const Event&)>& take);
