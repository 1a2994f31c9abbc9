// The real calendar-reader reading local times around a change of summer time: the answer for
// one calendar does not depend on the other calendars asked with it.
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "reader_fixture.h"

namespace {

using nlohmann::json;

class LocalTimeProcessTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // Havana turns its clocks from 01:00 back to 00:00 on 3 November 2024: midnight repeats.
    setenv("TZ", "America/Havana", 1);
  }
  void TearDown() override {
    setenv("TZ", "America/New_York", 1);
    TempFolderTest::TearDown();
  }

  // The starts of the answer's events of calendar `id`.
  std::vector<std::string> startsOf(const char* id, const json& calendarIds) {
    json request = {{"cmd", "events"},
                    {"start", "2024-11-03T03:00:00Z"},
                    {"end", "2024-11-03T04:30:00Z"},
                    {"calendarIds", calendarIds}};
    testsupport::ProcessResult result = runReader(request.dump(), path("data"));
    expectCleanAnswer(result);
    json answer = json::parse(result.out, nullptr, false);
    std::vector<std::string> found;
    for (const json& e : answer.value("events", json::array()))
      if (e["calendarId"] == id) found.push_back(e["start"]);
    return found;
  }
};

// An all-day event on the day whose midnight repeats starts at the first midnight (04:00Z),
// asked alone or after a calendar whose event ends in standard time was read.
TEST_F(LocalTimeProcessTest, RepeatedMidnightWhateverIsAskedWithIt) {
  writeFile("data/calendars/cuba/day.ics",
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:d\r\n"
            "DTSTART;VALUE=DATE:20241103\r\nSUMMARY:Day\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  writeFile("data/calendars/other/trip.ics",
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:t\r\n"
            "DTSTART:20241101T000000\r\nDTEND:20241104T120000\r\nSUMMARY:Trip\r\n"
            "END:VEVENT\r\nEND:VCALENDAR\r\n");
  std::vector<std::string> expected = {"2024-11-03T04:00:00.000Z"};
  EXPECT_EQ(startsOf("cuba", {"cuba"}), expected);
  EXPECT_EQ(startsOf("cuba", {"other", "cuba"}), expected);
  EXPECT_EQ(startsOf("cuba", {"cuba", "other"}), expected);
}

}  // namespace
