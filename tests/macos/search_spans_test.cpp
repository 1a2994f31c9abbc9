// Long event searches in spans, against a store that behaves like EventKit: it silently keeps
// only the first four years of a longer query and gives the occurrences in the order of their
// starts. Whatever the store does at the bounds, the spans must give what one unlimited search
// would, in the same order, each occurrence once.
#include "search_spans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using std::chrono::days;
using std::chrono::milliseconds;

constexpr milliseconds span = days{1459};
constexpr milliseconds fourYears = days{1460};

// How a store decides whether an occurrence [s, e] overlaps a query [from, reach).
enum class Bounds {
  Strict,        // s < reach and e > from
  InclusiveEnd,  // s <= reach and e > from
  Inclusive,     // s <= reach and e >= from
  StartsInside,  // s < reach and (e > from or s == from)
};

bool overlaps(const Event& event, Instant from, Instant reach, Bounds bounds) {
  Instant s = *event.startDate, e = *event.endDate;
  switch (bounds) {
    case Bounds::Strict:
      return s < reach && e > from;
    case Bounds::InclusiveEnd:
      return s <= reach && e > from;
    case Bounds::Inclusive:
      return s <= reach && e >= from;
    case Bounds::StartsInside:
      return s < reach && (e > from || s == from);
  }
  return false;
}

struct FakeStore {
  std::vector<Event> occurrences;  // in the order of their starts
  Bounds bounds = Bounds::Strict;
  bool truncates = true;  // keeps only four years of a query, as EventKit does
  std::vector<milliseconds> queried;

  bool query(Instant from, Instant reach, const TakeEvent& hand) {
    queried.push_back(reach - from);
    if (truncates && reach - from > fourYears) reach = from + fourYears;
    for (const Event& event : occurrences) {
      if (overlaps(event, from, reach, bounds) && !hand(event)) return false;
    }
    return true;
  }
};

Instant at(int y, unsigned m, unsigned d, milliseconds plus = milliseconds{0}) {
  return std::chrono::sys_days{std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d}} +
         plus;
}

Event occurrence(const std::string& id, Instant start, milliseconds length) {
  Event event;
  event.eventIdentifier = id;
  event.calendarItemIdentifier = "item-" + id;
  event.startDate = start;
  event.endDate = start + length;
  event.occurrenceDate = start;
  return event;
}

std::string describe(const Event& event) {
  return *event.eventIdentifier + "@" + std::to_string(event.startDate->time_since_epoch().count());
}

std::vector<std::string> search(FakeStore& store, Instant start, Instant end, int limit = -1) {
  std::vector<std::string> handed;
  searchInSpans(
      start, end, span,
      [&store](Instant from, Instant reach, const TakeEvent& hand) {
        return store.query(from, reach, hand);
      },
      [&](const Event& event) {
        handed.push_back(describe(event));
        return limit < 0 || static_cast<int>(handed.size()) < limit;
      });
  return handed;
}

// A store of occurrences around the bounds between the spans of a ten-year range from 2020:
// crossing a bound, starting or ending exactly on one, of no length on one, twins that share
// identifier and occurrence instant, a yearly event, one from before the range and one that
// spans every bound.
FakeStore storeAroundBounds(Instant start) {
  FakeStore store;
  std::vector<Event> all;
  all.push_back(occurrence("before", start - days{3}, days{5}));
  all.push_back(occurrence("whole", start - days{1}, days{4000}));
  for (int year = 2020; year < 2031; ++year)
    all.push_back(occurrence("yearly", at(year, 6, 1), std::chrono::hours{2}));
  for (int k = 1; k <= 2; ++k) {
    Instant bound = start + k * span;
    std::string b = std::to_string(k);
    all.push_back(occurrence("cross" + b, bound - std::chrono::hours{1}, std::chrono::hours{2}));
    all.push_back(occurrence("endsOn" + b, bound - std::chrono::hours{1}, std::chrono::hours{1}));
    all.push_back(occurrence("point" + b, bound, milliseconds{0}));
    all.push_back(occurrence("twin" + b, bound, std::chrono::minutes{30}));
    all.push_back(occurrence("twin" + b, bound, std::chrono::minutes{30}));
    all.push_back(occurrence("startsOn" + b, bound, std::chrono::hours{1}));
    all.push_back(occurrence("justAfter" + b, bound + milliseconds{1}, milliseconds{0}));
    all.push_back(occurrence("beforeBy1" + b, bound - milliseconds{1}, milliseconds{1}));
  }
  std::stable_sort(all.begin(), all.end(),
                   [](const Event& a, const Event& b) { return *a.startDate < *b.startDate; });
  store.occurrences = all;
  return store;
}

// Over ten years the spans give exactly what one unlimited search gives, in the same order and
// each occurrence once, whichever bounds the store counts in; no query exceeds four years.
TEST(SearchSpansTest, TenYearsGiveWhatOneUnlimitedSearchGives) {
  Instant start = at(2020, 1, 1, milliseconds{250});
  Instant end = at(2030, 1, 1);
  for (Bounds bounds :
       {Bounds::Strict, Bounds::InclusiveEnd, Bounds::Inclusive, Bounds::StartsInside}) {
    FakeStore unlimited = storeAroundBounds(start);
    unlimited.bounds = bounds;
    unlimited.truncates = false;
    std::vector<std::string> expected;
    unlimited.query(start, end, [&](const Event& event) {
      expected.push_back(describe(event));
      return true;
    });
    FakeStore store = storeAroundBounds(start);
    store.bounds = bounds;
    EXPECT_EQ(search(store, start, end), expected) << static_cast<int>(bounds);
    EXPECT_EQ(store.queried.size(), 3u);
    for (milliseconds length : store.queried) EXPECT_LE(length, fourYears);
  }
}

// Without spans the store would have dropped everything after four years: the yearly event of
// 2029 shows that the whole range was searched.
TEST(SearchSpansTest, FindsOccurrencesAfterTheFirstFourYears) {
  Instant start = at(2020, 1, 1);
  FakeStore store = storeAroundBounds(start);
  std::vector<std::string> handed = search(store, start, at(2030, 1, 1));
  std::string late = "yearly@" + std::to_string(at(2029, 6, 1).time_since_epoch().count());
  EXPECT_NE(std::find(handed.begin(), handed.end(), late), handed.end());
}

// A range of one span or less is queried once, exactly, and handed on as the store gives it.
TEST(SearchSpansTest, ShortRangeIsOneExactQuery) {
  Instant start = at(2024, 3, 5);
  FakeStore store;
  store.occurrences = {occurrence("a", start, days{1}), occurrence("a", start, days{1})};
  std::vector<std::string> handed = search(store, start, start + span);
  EXPECT_EQ(handed.size(), 2u);  // the store's twins stay twins
  ASSERT_EQ(store.queried.size(), 1u);
  EXPECT_EQ(store.queried[0], span);
}

// Once `take` asks to stop, no further occurrence is handed on and no later span is queried.
TEST(SearchSpansTest, StopsWhenAsked) {
  Instant start = at(2020, 1, 1);
  FakeStore store = storeAroundBounds(start);
  std::vector<std::string> all = search(store, start, at(2030, 1, 1));
  for (int limit : {1, 3, 8}) {
    FakeStore limited = storeAroundBounds(start);
    std::vector<std::string> handed = search(limited, start, at(2030, 1, 1), limit);
    EXPECT_EQ(handed, std::vector<std::string>(all.begin(), all.begin() + limit));
    EXPECT_EQ(limited.queried.size(), 1u) << limit;
  }
}

// An empty or reversed range queries nothing.
TEST(SearchSpansTest, EmptyRangeQueriesNothing) {
  Instant start = at(2024, 1, 1);
  FakeStore store = storeAroundBounds(start);
  EXPECT_TRUE(search(store, start, start).empty());
  EXPECT_TRUE(search(store, start, start - days{1}).empty());
  EXPECT_TRUE(store.queried.empty());
}

}  // namespace
