// The programs end to end on the system they run on, asserting what holds whatever the user has
// allowed there. On a Mac they exercise EventKit, AppKit, accessibility and the preferences.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "process.h"

namespace {

using nlohmann::json;
using Keys = std::set<std::string>;

const Keys authorizationNames = {"notDetermined", "restricted", "denied", "full", "writeOnly"};

Keys keysOf(const json& object) {
  Keys keys;
  for (const auto& [key, value] : object.items()) keys.insert(key);
  return keys;
}

// Runs calendar-reader with `request` and checks what every answer holds: exit status 0,
// nothing on standard error, one JSON object and no line feed after it. Gives that object,
// or null when there is none.
json answer(std::string_view request, const testsupport::ProcessOptions& options = {}) {
  testsupport::ProcessResult result = testsupport::runProcess({CALENDAR_READER}, request, options);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(!result.out.empty() && result.out.back() == '}') << result.out;
  json parsed = json::parse(result.out, nullptr, false);
  EXPECT_TRUE(parsed.is_object()) << result.out;
  return parsed.is_object() ? parsed : json();
}

// "status" succeeds with the system's own authorization name and lists calendars only with
// full access.
TEST(ReaderOnThisSystemTest, StatusAnswersWithTheAuthorizationName) {
  json status = answer(R"({"cmd":"status"})");
  ASSERT_TRUE(status.is_object());
  EXPECT_EQ(keysOf(status), (Keys{"ok", "authorization", "calendars", "events"}));
  EXPECT_EQ(status["ok"], true);
  ASSERT_TRUE(status["authorization"].is_string());
  std::string name = status["authorization"];
  EXPECT_TRUE(authorizationNames.count(name)) << name;
  EXPECT_EQ(status["events"], json::array());
  ASSERT_TRUE(status["calendars"].is_array());
  if (name != "full") {
    EXPECT_EQ(status["calendars"], json::array());
  }
  EXPECT_LE(status["calendars"].size(), 80u);
  for (const json& calendar : status["calendars"]) {
    EXPECT_EQ(keysOf(calendar), (Keys{"id", "title", "source"})) << calendar;
    EXPECT_NE(calendar["title"], "") << calendar;
    EXPECT_NE(calendar["source"], "") << calendar;
  }
}

// Requests that do not decode or name no command fail with their message and the same
// authorization name that "status" gives.
TEST(ReaderOnThisSystemTest, FailuresCarryTheAuthorizationName) {
  json status = answer(R"({"cmd":"status"})");
  ASSERT_TRUE(status.is_object());
  struct Case {
    std::string request;
    std::string error;
  };
  const Case cases[] = {
      {"", "Could not read the request."},
      {"{\"cmd\":", "Could not read the request."},
      {"[{\"cmd\":\"status\"}]", "Could not read the request."},
      {"{\"cmd\":\"status\",\"calendarIds\":[null]}", "Could not read the request."},
      {"{\"cmd\":\"Status\"}", "Unknown request."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answer(c.request), json({{"ok", false},
                                       {"authorization", status["authorization"]},
                                       {"calendars", json::array()},
                                       {"events", json::array()},
                                       {"error", c.error}}))
        << c.request;
  }
}

// Events over ten years, longer than one search of the store covers: refused without full
// access; with it, every listed calendar searched and each occurrence given once.
TEST(ReaderOnThisSystemTest, EventsOverTenYearsListEachOccurrenceOnce) {
  json status = answer(R"({"cmd":"status"})");
  ASSERT_TRUE(status.is_object());
  json ids = json::array();
  for (const json& calendar : status["calendars"]) ids.push_back(calendar["id"]);
  json events = answer(json({{"cmd", "events"},
                             {"start", "2020-01-01T00:00:00Z"},
                             {"end", "2030-01-01T00:00:00.000Z"},
                             {"calendarIds", ids}})
                           .dump());
  ASSERT_TRUE(events.is_object());
  if (status["authorization"] != "full") {
    EXPECT_EQ(events["error"], "Apple Calendar is not allowed yet.");
    return;
  }
  EXPECT_EQ(events["ok"], true);
  ASSERT_TRUE(events["events"].is_array());
  EXPECT_LE(events["events"].size(), 400u);
  std::set<std::string> keys;
  for (const json& event : events["events"]) {
    EXPECT_TRUE(keys.insert(event["id"].get<std::string>()).second) << event;
  }
}

// "request" asks the system and answers from the status that holds afterwards: exactly four
// keys, "ok" true exactly with full access, and the name that "status" gives next. On a Mac the
// system may show its prompt and the answer may wait for it up to 170 s, so there it runs only
// when TREMONA_TEST_ACCESS_REQUEST is set (the macOS workflow sets it: nobody answers there).
TEST(ReaderOnThisSystemTest, RequestAnswersFromTheStatusAfterwards) {
#ifdef __APPLE__
  const char* wanted = std::getenv("TREMONA_TEST_ACCESS_REQUEST");
  if (!wanted || !*wanted)
    GTEST_SKIP() << "would ask this Mac's user; set TREMONA_TEST_ACCESS_REQUEST to run it";
#endif
  testsupport::ProcessOptions patient;
  patient.bound = std::chrono::minutes(4);
  json request = answer(R"({"cmd":"request"})", patient);
  ASSERT_TRUE(request.is_object());
  EXPECT_EQ(keysOf(request), (Keys{"ok", "authorization", "calendars", "events"}));
  ASSERT_TRUE(request["authorization"].is_string());
  std::string name = request["authorization"];
  EXPECT_TRUE(authorizationNames.count(name)) << name;
  EXPECT_EQ(request["ok"], name == "full");
  EXPECT_EQ(request["events"], json::array());
  ASSERT_TRUE(request["calendars"].is_array());
  if (name != "full") {
    EXPECT_EQ(request["calendars"], json::array());
  }
  json status = answer(R"({"cmd":"status"})");
  ASSERT_TRUE(status.is_object());
  EXPECT_EQ(status["authorization"], name);
  if (name == "full") {
    EXPECT_EQ(request["calendars"], status["calendars"]);
  }
}

// "globe " and a decimal integer.
bool isSettingLine(std::string_view line) {
  constexpr std::string_view prefix = "globe ";
  if (line.substr(0, prefix.size()) != prefix) return false;
  std::string_view number = line.substr(prefix.size());
  if (!number.empty() && number.front() == '-') number.remove_prefix(1);
  return !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
}

// The watcher runs with a home of its own: the settings store may keep files of its own there.
testsupport::ProcessOptions privateHome() {
  static const std::string home = [] {
    std::string dir = testing::TempDir() + "watcher-home-XXXXXX";
    return std::string(mkdtemp(dir.data()) ? dir : testing::TempDir());
  }();
  testsupport::ProcessOptions options;
  options.env = {"HOME=" + home, "XDG_RUNTIME_DIR"};
  return options;
}

// The watcher first reports its permission, then the setting, ignores what it reads and ends
// with status 0 when its standard input ends.
TEST(WatcherOnThisSystemTest, ReportsThenEndsWithItsInput) {
  using std::chrono::seconds;
  testsupport::Child child = testsupport::startProcess({GLOBE_WATCH}, privateHome());
  ASSERT_GT(child.pid, 0);
  std::optional<std::string> first = testsupport::readLine(child, seconds(60));
  std::optional<std::string> second = testsupport::readLine(child, seconds(60));
  EXPECT_TRUE(first == "ready" || first == "untrusted") << first.value_or("(nothing)");
  EXPECT_TRUE(second && isSettingLine(*second)) << second.value_or("(nothing)");
  EXPECT_TRUE(testsupport::writeInput(child, "anything\n\nelse"));
  testsupport::closeInput(child);
  EXPECT_EQ(testsupport::waitExit(child, seconds(60)), 0);
  EXPECT_EQ(child.errText, "");
  testsupport::stopProcess(child);
}

// A watcher whose standard input is at its end from the start ends with status 0.
TEST(WatcherOnThisSystemTest, EndsAtOnceWithoutInput) {
  testsupport::ProcessResult result = testsupport::runProcess({GLOBE_WATCH}, "", privateHome());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(result.timedOut);
}

}  // namespace
