#include "listing.h"

#include <gtest/gtest.h>

#include "fake_store.h"
#include "response.h"

namespace {

class ListingTest : public ::testing::Test {
 protected:
  void SetUp() override { resetFakeStore(); }
  void TearDown() override { resetFakeStore(); }
};

struct NameCase {
  long status;
  const char* macOS14;
  const char* earlier;
};

// Status values map to names by the table, and 4 is "writeOnly" only from macOS 14 on.
TEST_F(ListingTest, AuthorizationNamesFollowTheSystemVersion) {
  const NameCase cases[] = {
      {0, "notDetermined", "notDetermined"},
      {1, "restricted", "restricted"},
      {2, "denied", "denied"},
      {3, "full", "full"},
      {4, "writeOnly", "denied"},
      {5, "denied", "denied"},
      {-1, "denied", "denied"},
      {1L << 40, "denied", "denied"},
  };
  for (const NameCase& c : cases) {
    fakeStore().macOS14 = true;
    EXPECT_EQ(authorizationName(c.status), c.macOS14) << c.status;
    fakeStore().macOS14 = false;
    EXPECT_EQ(authorizationName(c.status), c.earlier) << c.status;
  }
}

// The authorization is read afresh on every call, never cached.
TEST_F(ListingTest, CurrentAuthorizationIsReadAfresh) {
  fakeStore().status = 3;
  EXPECT_EQ(currentAuthorization(), "full");
  EXPECT_TRUE(canReadEvents());
  fakeStore().status = 4;
  EXPECT_EQ(currentAuthorization(), "writeOnly");
  EXPECT_FALSE(canReadEvents());
}

// A calendar entry has exactly three keys; empty and blank titles fall back.
TEST_F(ListingTest, CalendarEntryClipsAndFallsBack) {
  std::string longId(300, 'i');
  EXPECT_EQ(calendarJSON({longId, " \tWork\nday ", "\r\n"}),
            Json::object({{"id", longId}, {"title", "Work day"}, {"source", "On this Mac"}}));
  EXPECT_EQ(calendarJSON({"x", "", "iCloud"}),
            Json::object({{"id", "x"}, {"title", "Calendar"}, {"source", "iCloud"}}));
  EXPECT_EQ(calendarJSON({"x", "\x01\x02  ", "\u3000"})["title"], "Calendar");
  EXPECT_EQ(calendarJSON({"x", std::string(81, 't'), std::string(81, 's')}),
            Json::object(
                {{"id", "x"}, {"title", std::string(80, 't')}, {"source", std::string(80, 's')}}));
}

// The first 80 calendars are listed in the store's order, duplicates kept.
TEST_F(ListingTest, ListsTheFirstEightyInStoreOrder) {
  for (int i = 0; i < 81; ++i)
    fakeStore().calendars.push_back({std::to_string(80 - i), "C" + std::to_string(i), "S"});
  fakeStore().calendars[1] = fakeStore().calendars[0];
  Json list = listCalendars();
  ASSERT_EQ(list.size(), 80u);
  EXPECT_EQ(list[0]["id"], "80");
  EXPECT_EQ(list[1]["id"], "80");
  EXPECT_EQ(list[79]["id"], "1");
}

// Without full access nothing is listed and the store is not asked.
TEST_F(ListingTest, ListsNothingWithoutFullAccess) {
  fakeStore().calendars.push_back({"a", "A", "S"});
  for (long status : {0L, 1L, 2L, 4L, 9L}) {
    fakeStore().status = status;
    EXPECT_EQ(listCalendars(), Json::array());
  }
  EXPECT_EQ(fakeStore().calendarQueries, 0);
}

// "status" always has "ok" true and no "error"; calendars only with full access.
TEST_F(ListingTest, StatusAnswersEveryAuthorization) {
  fakeStore().calendars.push_back({"a/b", "A", ""});
  fakeStore().status = 3;
  EXPECT_EQ(writeJSON(statusCommand()),
            R"({"ok":true,"authorization":"full","calendars":[{"id":"a\/b","title":"A",)"
            R"("source":"On this Mac"}],"events":[]})");
  fakeStore().status = 4;
  fakeStore().macOS14 = false;
  EXPECT_EQ(writeJSON(statusCommand()),
            R"({"ok":true,"authorization":"denied","calendars":[],"events":[]})");
  fakeStore().status = 0;
  EXPECT_EQ(writeJSON(statusCommand()),
            R"({"ok":true,"authorization":"notDetermined","calendars":[],"events":[]})");
  EXPECT_EQ(fakeStore().calendarQueries, 1);
}

}  // namespace
