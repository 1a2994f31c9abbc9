// The real calendar-reader: "request", and the "events" answers that need no event files.
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "reader_fixture.h"

namespace {

const std::string fixtureStore = FIXTURES "/store";

std::string eventsRequest(const nlohmann::json& start, const nlohmann::json& end,
                          const nlohmann::json& ids) {
  nlohmann::json request = {{"cmd", "events"}};
  if (!start.is_discarded()) request["start"] = start;
  if (!end.is_discarded()) request["end"] = end;
  if (!ids.is_discarded()) request["calendarIds"] = ids;
  return request.dump();
}

const nlohmann::json absent = nlohmann::json::value_t::discarded;
const char* const weekStart = "2024-03-04T00:00:00Z";
const char* const weekEnd = "2024-03-11T00:00:00Z";
const char* const rangeFailure = R"({"ok":false,"authorization":"full","calendars":[],"events":[],)"
                                 R"("error":"Choose a date the diary can show."})";
const char* const emptySuccess = R"({"ok":true,"authorization":"full","calendars":[],"events":[]})";

struct RangeCase {
  nlohmann::json start;
  nlohmann::json end;
};

// A range that is missing, empty, unreadable, empty in time or backwards gets the range message.
TEST(EventsProcessTest, UnusableRangesGetTheRangeMessage) {
  const RangeCase cases[] = {
      {absent, weekEnd},
      {weekStart, absent},
      {nullptr, weekEnd},
      {"", weekEnd},
      {weekStart, ""},
      {"2024-03-04", weekEnd},
      {"2024-03-04T00:00:00", weekEnd},
      {" 2024-03-04T00:00:00Z", weekEnd},
      {weekStart, "2024-03-04T01:00:00+01:00"},
      {weekEnd, weekStart},
  };
  for (const RangeCase& c : cases) {
    testsupport::ProcessResult result =
        runReader(eventsRequest(c.start, c.end, {"personal"}), fixtureStore);
    expectCleanAnswer(result);
    EXPECT_EQ(result.out, rangeFailure) << c.start << " " << c.end;
  }
}

// No identifiers, an empty list, or only unknown identifiers: success with no events.
TEST(EventsProcessTest, NoKnownCalendarGivesNoEvents) {
  const nlohmann::json idLists[] = {
      absent, nullptr, nlohmann::json::array(), {"nope", "", "PERSONAL", "work-account"}};
  for (const nlohmann::json& ids : idLists) {
    testsupport::ProcessResult result =
        runReader(eventsRequest("2024-03-04T01:00:00+01:00", weekEnd, ids), fixtureStore);
    expectCleanAnswer(result);
    EXPECT_EQ(result.out, emptySuccess) << ids;
  }
}

class AccessProcessTest : public TempFolderTest {
 protected:
  // A store whose root exists but that this run cannot read.
  std::string closedStore() {
    writeFile("data/calendars/mine/displayname", "Mine\n");
    EXPECT_EQ(chmod(path("data/calendars").c_str(), geteuid() == 0 ? 0700 : 0), 0);
    return path("data");
  }
};

// Without access "events" says so, even with no range at all.
TEST_F(AccessProcessTest, DeniedStoreRefusesEvents) {
  std::string data = closedStore();
  for (const std::string& request :
       {eventsRequest(absent, absent, absent), eventsRequest(weekStart, weekEnd, {"mine"}),
        eventsRequest("bad", weekStart, {"mine"})}) {
    testsupport::ProcessResult result = runReader(request, data, geteuid() == 0);
    expectCleanAnswer(result);
    EXPECT_EQ(result.out, R"({"ok":false,"authorization":"denied","calendars":[],"events":[],)"
                          R"("error":"Apple Calendar is not allowed yet."})");
  }
}

// "request" answers at once from the store's status, with exactly four keys.
TEST_F(AccessProcessTest, RequestAnswersFromTheStore) {
  testsupport::ProcessResult result = runReader(R"({"cmd":"request","start":"x"})", fixtureStore);
  expectCleanAnswer(result);
  nlohmann::json answer = nlohmann::json::parse(result.out);
  EXPECT_EQ(answer.size(), 4u);
  EXPECT_EQ(answer["ok"], true);
  EXPECT_EQ(answer["authorization"], "full");
  EXPECT_EQ(answer["calendars"].size(), 5u);
  EXPECT_EQ(answer["events"], nlohmann::json::array());

  result = runReader(R"({"cmd":"request"})", closedStore(), geteuid() == 0);
  expectCleanAnswer(result);
  EXPECT_EQ(result.out, R"({"ok":false,"authorization":"denied","calendars":[],"events":[]})");
}

}  // namespace
