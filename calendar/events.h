// Busy-time events and the "events" command.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "instant.h"
#include "json_writer.h"
#include "request.h"
#include "store.h"

inline constexpr std::size_t eventLimit = 400;
inline constexpr std::size_t eventTitleLimit = 140;
inline constexpr std::size_t eventCalendarTitleLimit = 80;
inline constexpr std::size_t eventKeyIdentifierLimit = 260;

// "free" for 1, "tentative" for 2, "busy" for every other value.
std::string availabilityName(long availability);

// The key of one occurrence: the first 260 characters of the identifier, "|", and the
// occurrence instant as formatDate writes it.
std::string occurrenceKey(const std::string& identifier, Instant occurrence);

// The entries of the busy occurrences in [start, end) of the calendars named in `ids`, in the
// store's order, at most 400; cancelled and free events, events without a start and events
// without an identifier are left out. An empty array when reading is not allowed, when `ids`
// is empty (the store is not asked) or names no calendar of the store (no event search).
Json listEvents(Instant start, Instant end, const std::vector<std::string>& ids);

// The answer to "events": "Apple Calendar is not allowed yet." without full access, "Choose a
// date the diary can show." for a range that is missing, unreadable or not later at its end,
// else "ok" true with the entries of listEvents.
Json eventsCommand(const Request& request);
