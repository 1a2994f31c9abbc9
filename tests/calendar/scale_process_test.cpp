// The real calendar-reader expanding rules of other calendar scales (RSCALE) with ICU, loaded
// on first use like libical.
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "reader_fixture.h"

namespace {

using nlohmann::json;

class ScaleProcessTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    setenv("TZ", "America/New_York", 1);
  }
};

// The lunar new year and a Hebrew anniversary in 2026, from rules begun years before; the
// answer is clean (nothing from ICU on standard error).
TEST_F(ScaleProcessTest, LunarHolidaysOfTheYear) {
  auto event = [](const char* uid, const char* start, const char* rule) {
    return std::string("BEGIN:VEVENT\r\nUID:") + uid + "\r\nSUMMARY:" + uid + "\r\n" + start +
           "\r\nRRULE:" + rule + "\r\nEND:VEVENT\r\n";
  };
  writeFile("data/calendars/family/holidays.ics",
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" +
                event("New year", "DTSTART;VALUE=DATE:20130210", "RSCALE=CHINESE;FREQ=YEARLY") +
                event("Anniversary", "DTSTART;VALUE=DATE:20140208",
                      "RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=5L;BYMONTHDAY=8;SKIP=FORWARD") +
                "END:VCALENDAR\r\n");
  json request = {{"cmd", "events"},
                  {"start", "2026-01-01T00:00:00Z"},
                  {"end", "2027-01-01T00:00:00Z"},
                  {"calendarIds", {"family"}}};
  testsupport::ProcessResult result = runReader(request.dump(), path("data"));
  expectCleanAnswer(result);
  json answer = json::parse(result.out, nullptr, false);
  std::vector<std::string> found;
  for (const json& e : answer.value("events", json::array()))
    found.push_back(e["title"].get<std::string>() + " " + e["start"].get<std::string>());
  std::vector<std::string> expected = {"New year 2026-02-17T05:00:00.000Z",
                                       "Anniversary 2026-02-25T05:00:00.000Z"};
  EXPECT_EQ(found, expected);
}

}  // namespace
