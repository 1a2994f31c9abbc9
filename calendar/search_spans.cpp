// A range longer than one span is searched span by span, in order, and each occurrence is handed
// on once, by the first span that finds it:
// - An occurrence that overlaps two spans comes back from both searches. One that starts before
//   a span's start overlapped the span before as well, whatever the store does at the bounds, so
//   every span after the first drops it.
// - Each span but the last is searched one millisecond past its end, so that an occurrence of
//   no length lying exactly on the bound between two spans is found by one of them even if the
//   store counts neither bound in. What a span hands on that starts at or after its end may come
//   back from the next span, which then leaves it out once for every time it was handed on,
//   told apart by identifier and occurrence instant as the callers tell occurrences apart.
// Nothing else is dropped, and the spans hand occurrences on in the order of their starts when
// the store gives them in that order.
#include "search_spans.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace {

// An occurrence as the callers tell occurrences apart: identifier and occurrence instant.
using OccurrenceKey = std::pair<std::string, Instant>;
// How often each occurrence was handed on.
using HandedCount = std::map<OccurrenceKey, int>;

constexpr std::chrono::milliseconds spanReach{1};

std::optional<OccurrenceKey> occurrenceKeyOf(const Event& event) {
  std::optional<Instant> at = event.occurrenceDate ? event.occurrenceDate : event.startDate;
  if (!at) return std::nullopt;
  return OccurrenceKey{event.eventIdentifier.value_or(event.calendarItemIdentifier), *at};
}

// Whether the span starting at `from`, not the first, leaves `event` to the span before it,
// which handed on `handedAtBound` at or after its end.
bool handedOnBefore(Instant from, const Event& event, const std::optional<OccurrenceKey>& key,
                    HandedCount& handedAtBound) {
  if (!event.startDate || *event.startDate < from) return true;
  auto seen = key ? handedAtBound.find(*key) : handedAtBound.end();
  if (seen == handedAtBound.end() || seen->second == 0) return false;
  --seen->second;
  return true;
}

}  // namespace

void searchInSpans(Instant start, Instant end, std::chrono::milliseconds spanLength,
                   const SpanQuery& query, const TakeEvent& take) {
  if (spanLength <= std::chrono::milliseconds::zero()) spanLength = end - start;
  HandedCount handedAtBound;
  for (Instant from = start; from < end;) {
    Instant to = end - from > spanLength ? from + spanLength : end;
    Instant reach = to == end ? end : to + spanReach;
    HandedCount reachingOn;
    bool more = query(from, reach, [&](const Event& event) {
      std::optional<OccurrenceKey> key = occurrenceKeyOf(event);
      if (from != start && handedOnBefore(from, event, key, handedAtBound)) return true;
      if (key && event.startDate && *event.startDate >= to) ++reachingOn[*key];
      return take(event);
    });
    if (!more) return;
    handedAtBound = std::move(reachingOn);
    from = to;
  }
}
