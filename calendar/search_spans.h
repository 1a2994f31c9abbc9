// Event searches split into spans, for a store whose search silently keeps only the start of a
// long range (EventKit keeps four years).
#pragma once

#include <chrono>
#include <functional>

#include "store.h"

// Hands an occurrence on; false asks for no more.
using TakeEvent = std::function<bool(const Event&)>;
// Searches the store once for the occurrences that overlap [from, reach) and hands each to
// `hand`, in the store's order, until `hand` returns false. Returns false exactly then.
using SpanQuery = std::function<bool(Instant from, Instant reach, const TakeEvent& hand)>;

// Searches [start, end) with `query` in spans of at most `spanLength` (each but the last
// queried one millisecond longer), in order, and hands every occurrence to `take` once, in the
// order the spans and the store give them, until `take` returns false; no later span is
// queried then. An occurrence found by two spans goes to the first. A range of one span is
// queried once and handed on exactly as the store gives it. A `spanLength` of zero or less
// queries the whole range at once.
void searchInSpans(Instant start, Instant end, std::chrono::milliseconds spanLength,
                   const SpanQuery& query, const TakeEvent& take);
