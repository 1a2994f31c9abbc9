// The calendar listing and the "status" command.
#pragma once

#include <cstddef>

#include "json_writer.h"
#include "store.h"

// At most this many calendar entries are listed, and titles are cut to this many characters.
inline constexpr std::size_t calendarLimit = 80;
inline constexpr std::size_t calendarTitleLimit = 80;

// The calendar entry: "id" unchanged, "title" clipped (else "Calendar"), "source" clipped
// (else "On this Mac").
Json calendarJSON(const Calendar& calendar);

// The entries of the store's first 80 calendars in the store's order; an empty array, without
// asking the store for calendars, when reading is not allowed.
Json listCalendars();

// The answer to "status": "ok" true, the current authorization name and, with full access,
// the calendar entries.
Json statusCommand();
