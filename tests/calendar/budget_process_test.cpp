// The real calendar-reader on a file whose rules use up the work that one file may cause: where
// its events stop giving instances depends on the file alone, not on how fast the machine is.
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "reader_fixture.h"

namespace {

using nlohmann::json;

class BudgetProcessTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    setenv("TZ", "America/New_York", 1);
  }
};

std::string event(const std::string& uid, const std::string& rule, const std::string& extra) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + uid +
         "\r\nDTSTART:20000105T120000Z\r\nRRULE:" + rule + "\r\n" + extra + "END:VEVENT\r\n";
}

// The reader with the shim preloaded. A sanitizer build's runtime must come first among the
// libraries, which a preloaded shim breaks: that check is turned off for this run alone.
testsupport::ProcessResult runSlowed(const std::string& request, const std::string& data) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string saved = asan ? asan : "";
  setenv("ASAN_OPTIONS", (saved + (saved.empty() ? "" : ":") + "verify_asan_link_order=0").c_str(),
         1);
  setenv("LD_PRELOAD", SLOW_CLOCK_SHIM, 1);
  testsupport::ProcessResult slowed = runReader(request, data);
  unsetenv("LD_PRELOAD");
  if (asan)
    setenv("ASAN_OPTIONS", saved.c_str(), 1);
  else
    unsetenv("ASAN_OPTIONS");
  return slowed;
}

size_t countTitled(const json& answer, const std::string& title) {
  size_t count = 0;
  for (const json& e : answer["events"]) count += e["title"] == title;
  return count;
}

// Free monthly series of the Chinese calendar (left out of the answer, but walked) use up the
// file's work some years into the range, and a busy monthly series beside them stops there. The
// same answer, byte for byte, when every reading of the clock says that much more time passed.
TEST_F(BudgetProcessTest, SameAnswerOnASlowMachine) {
  std::string file = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
  for (int i = 0; i < 96; ++i)
    file +=
        event("Free " + std::to_string(i), "RSCALE=CHINESE;FREQ=MONTHLY", "TRANSP:TRANSPARENT\r\n");
  file += event("Monthly", "FREQ=MONTHLY", "") + "END:VCALENDAR\r\n";
  writeFile("data/calendars/busy/series.ics", file);
  json request = {{"cmd", "events"},
                  {"start", "2000-01-01T00:00:00Z"},
                  {"end", "2100-01-01T00:00:00Z"},
                  {"calendarIds", {"busy"}}};
  testsupport::ProcessResult quick = runReader(request.dump(), path("data"));
  expectCleanAnswer(quick);
  testsupport::ProcessResult slowed = runSlowed(request.dump(), path("data"));
  expectCleanAnswer(slowed);
  json answer = json::parse(quick.out, nullptr, false);
  // The bound was reached: the monthly series ends long before the range and the answer's limit.
  size_t monthly = countTitled(answer, "Monthly");
  EXPECT_GT(monthly, 12u);
  EXPECT_LT(monthly, 300u);
  EXPECT_EQ(slowed.out, quick.out);
}

}  // namespace
