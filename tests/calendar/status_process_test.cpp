// The real calendar-reader: decoding failures, unknown commands and "status" over vdir trees.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "reader_fixture.h"

namespace {

using namespace std::string_literals;

const std::string fixtureStore = FIXTURES "/store";

std::string failureText(const std::string& authorization, const std::string& message) {
  return R"({"ok":false,"authorization":")" + authorization +
         R"(","calendars":[],"events":[],"error":")" + message + R"("})";
}

// Every kind of input that does not decode gets the same failure answer and exit status 0.
TEST(ReaderProcessTest, UndecodableInputsGetTheFailureAnswer) {
  const std::string inputs[] = {
      "",
      "\n",
      "status",
      "[{\"cmd\":\"status\"}]",
      "\"status\"",
      "null",
      "{\"cmd\":null}",
      "{\"cmd\":7}",
      "{\"start\":\"2024-01-01T00:00:00Z\"}",
      "{\"cmd\":\"status\",\"start\":5}",
      "{\"cmd\":\"status\",\"calendarIds\":[\"a\",null]}",
      "{\"cmd\":\"status\",\"calendarIds\":\"a\"}",
      "{\"cmd\":\"st\xC3\x28tus\"}",
      "\xFF\xFE{\"cmd\":\"status\"}",
      "{\"cmd\":\"status\"}\0"s,
      "{\"cmd\":\"status\"}\0garbage"s,
      "\0\0\0"s,
      "{\"cmd\":\"status\"",
      std::string(1000000, '['),
      std::string(1000000, '[') + std::string(1000000, ']'),
  };
  for (const std::string& input : inputs) {
    testsupport::ProcessResult result = runReader(input, fixtureStore);
    expectCleanAnswer(result);
    EXPECT_EQ(result.out, failureText("full", "Could not read the request."))
        << input.substr(0, 40);
  }
}

// Only the exact texts "status", "request" and "events" name a command.
TEST(ReaderProcessTest, UnknownCommandsGetUnknownRequest) {
  for (const char* cmd : {"", "Status", " status", "status\n", "STATUS", "list", "event"}) {
    testsupport::ProcessResult result =
        runReader(nlohmann::json({{"cmd", cmd}, {"calendarIds", {"a"}}}).dump(), fixtureStore);
    expectCleanAnswer(result);
    EXPECT_EQ(result.out, failureText("full", "Unknown request.")) << cmd;
  }
}

// The vdir store lists calendars bytewise by identifier, with clipped and fallback titles,
// account folders as sources, hidden and plain folders left out, "/" written as "\/".
TEST(ReaderProcessTest, StatusListsTheFixtureStore) {
  std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  std::string family80;
  for (int i = 0; i < 80; ++i) family80 += family;
  testsupport::ProcessResult result =
      runReader(R"({"cmd":"status","start":null,"extra":{"x":[1,2,{"y":null}]}})", fixtureStore);
  expectCleanAnswer(result);
  EXPECT_EQ(result.out,
            R"({"ok":true,"authorization":"full","calendars":[)"
            R"({"id":"blank","title":"Calendar","source":"On this Mac"},)"
            R"({"id":"emoji","title":")" +
                family80 +
                R"(","source":"On this Mac"},)"
                R"({"id":"nodisplay","title":"nodisplay","source":"On this Mac"},)"
                R"({"id":"personal","title":"Personal","source":"On this Mac"},)"
                R"({"id":"work-account\/team","title":"Team Projects","source":"Work \/ Office"}],)"
                R"("events":[]})");
}

// Duplicate keys: the last one counts, in the real program too.
TEST(ReaderProcessTest, LastDuplicateKeyCounts) {
  testsupport::ProcessResult result = runReader(R"({"cmd":"nope","cmd":"status"})", fixtureStore);
  expectCleanAnswer(result);
  EXPECT_EQ(result.out.rfind(R"({"ok":true,)", 0), 0u) << result.out;
  result = runReader(R"({"cmd":"status","cmd":false})", fixtureStore);
  EXPECT_EQ(result.out, failureText("full", "Could not read the request."));
}

// A request of 100 MB is read to its end and answered.
TEST(ReaderProcessTest, AnswersAHugeRequest) {
  std::string input = R"({"cmd":"status","padding":")" + std::string(100u << 20, 'x') + "\"}";
  testsupport::ProcessResult result = runReader(input, FIXTURES "/missing");
  expectCleanAnswer(result);
  EXPECT_EQ(result.out, R"({"ok":true,"authorization":"full","calendars":[],"events":[]})");
}

class StoreProcessTest : public TempFolderTest {};

// Of 82 calendars the first 80 by identifier are listed; a long identifier is written whole.
TEST_F(StoreProcessTest, StatusListsAtMostEightyCalendars) {
  for (int i = 0; i < 81; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "c%02d", i);
    writeFile("data/calendars/"s + name + "/displayname", "Calendar "s + name + "\n");
  }
  std::string longName(250, 'L');
  writeFile("data/calendars/acct/" + longName + "/event.ics", "");
  writeFile("data/calendars/stray.ics", "");  // a file at the root is no calendar
  testsupport::ProcessResult result = runReader(R"({"cmd":"status"})", path("data"));
  expectCleanAnswer(result);
  nlohmann::json answer = nlohmann::json::parse(result.out);
  ASSERT_EQ(answer["calendars"].size(), 80u);
  EXPECT_EQ(answer["calendars"][0]["id"], "acct/" + longName);
  EXPECT_EQ(answer["calendars"][0]["source"], "acct");
  EXPECT_EQ(answer["calendars"][1],
            nlohmann::json({{"id", "c00"}, {"title", "Calendar c00"}, {"source", "On this Mac"}}));
  EXPECT_EQ(answer["calendars"][79]["id"], "c78");
}

// A store folder that does not exist yet is an empty store with full access, at
// $HOME/.local/share/calendars when XDG_DATA_HOME is unset, empty or relative.
TEST_F(StoreProcessTest, FindsTheStoreByTheBaseDirectoryRule) {
  writeFile("home/.local/share/calendars/mine/displayname", "Mine\n");
  for (const char* data : {"XDG_DATA_HOME", "XDG_DATA_HOME=", "XDG_DATA_HOME=relative/data"}) {
    testsupport::ProcessOptions options;
    options.env = {data, "HOME=" + path("home")};
    testsupport::ProcessResult result =
        testsupport::runProcess({CALENDAR_READER}, R"({"cmd":"status"})", options);
    expectCleanAnswer(result);
    EXPECT_EQ(result.out, R"({"ok":true,"authorization":"full","calendars":[{"id":"mine",)"
                          R"("title":"Mine","source":"On this Mac"}],"events":[]})");
  }
  testsupport::ProcessResult result = runReader(R"({"cmd":"status"})", path("nothing-here"));
  EXPECT_EQ(result.out, R"({"ok":true,"authorization":"full","calendars":[],"events":[]})");
}

// A store root that exists but cannot be read is "denied"; "status" still has "ok" true.
TEST_F(StoreProcessTest, UnreadableStoreIsDenied) {
  writeFile("data/calendars/mine/displayname", "Mine\n");
  bool asRoot = geteuid() == 0;
  ASSERT_EQ(chmod(path("data/calendars").c_str(), asRoot ? 0700 : 0), 0);
  testsupport::ProcessResult result = runReader(R"({"cmd":"status"})", path("data"), asRoot);
  expectCleanAnswer(result);
  EXPECT_EQ(result.out, R"({"ok":true,"authorization":"denied","calendars":[],"events":[]})");
  result = runReader("{", path("data"), asRoot);
  EXPECT_EQ(result.out, failureText("denied", "Could not read the request."));
  result = runReader(R"({"cmd":"Status"})", path("data"), asRoot);
  EXPECT_EQ(result.out, failureText("denied", "Unknown request."));
}

// Links are followed, but links back up the tree, dangling links, link loops, unreadable
// folders and a FIFO in place of a display name neither hang nor break the listing.
TEST_F(StoreProcessTest, SkipsLoopsAndUnreadableFolders) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the reader as another user";
  writeFile("data/calendars/acct/cal/displayname", "Cal\n");
  writeFile("elsewhere/linked/a.ics", "");
  writeFile("data/calendars/closed/displayname", "Closed\n");
  writeFile("data/calendars/acct/closed-too/x.ics", "");
  makeFolder("data/calendars/fifo");
  ASSERT_EQ(mkfifo(path("data/calendars/fifo/displayname").c_str(), 0644), 0);
  ASSERT_EQ(chmod(path("data/calendars/closed").c_str(), 0700), 0);
  ASSERT_EQ(chmod(path("data/calendars/acct/closed-too").c_str(), 0700), 0);
  ASSERT_EQ(symlink("..", path("data/calendars/acct/up").c_str()), 0);
  ASSERT_EQ(symlink(".", path("data/calendars/acct/self").c_str()), 0);
  ASSERT_EQ(symlink(".", path("data/calendars/here").c_str()), 0);
  ASSERT_EQ(symlink("loop", path("data/calendars/loop").c_str()), 0);
  ASSERT_EQ(symlink("missing", path("data/calendars/dangling").c_str()), 0);
  ASSERT_EQ(symlink(path("elsewhere/linked").c_str(), path("data/calendars/linked").c_str()), 0);
  testsupport::ProcessResult result = runReader(R"({"cmd":"status"})", path("data"), true);
  expectCleanAnswer(result);
  EXPECT_EQ(result.out, R"({"ok":true,"authorization":"full","calendars":[)"
                        R"({"id":"acct\/cal","title":"Cal","source":"acct"},)"
                        R"({"id":"fifo","title":"fifo","source":"On this Mac"},)"
                        R"({"id":"linked","title":"linked","source":"On this Mac"}],"events":[]})");
}

// Whatever an account's calendar folders hold in place of a readable display name, a folder
// with a "displayname" entry or calendar files is listed, and one with neither is not; a
// folder named like a calendar file is a folder all the same. Neither a device nor a FIFO that
// holds a line gives a title.
TEST_F(StoreProcessTest, ListsAccountCalendarsWhateverTheirDisplayName) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the reader as another user";
  writeFile("data/calendars/acct/displayname", "Account\n");
  writeFile("data/calendars/acct/named/displayname", "Named\r\nsecond line\n");
  writeFile("data/calendars/acct/long/displayname", std::string(5000, 'x'));
  writeFile("data/calendars/acct/dangling/event.ics", "");
  ASSERT_EQ(symlink("missing", path("data/calendars/acct/dangling/displayname").c_str()), 0);
  writeFile("data/calendars/acct/shut/displayname", "Shut\n");
  ASSERT_EQ(chmod(path("data/calendars/acct/shut/displayname").c_str(), 0600), 0);
  makeFolder("data/calendars/acct/folder-name/displayname");
  writeFile("data/calendars/acct/plain/event.ics", "");
  writeFile("data/calendars/acct/none/notes.txt", "");
  writeFile("data/calendars/dated.ics/displayname", "Dated\n");
  writeFile("elsewhere/title", "Linked\n");
  makeFolder("data/calendars/acct/linked");
  ASSERT_EQ(symlink(path("elsewhere/title").c_str(),
                    path("data/calendars/acct/linked/displayname").c_str()),
            0);
  makeFolder("data/calendars/acct/zero");
  ASSERT_EQ(symlink("/dev/zero", path("data/calendars/acct/zero/displayname").c_str()), 0);
  makeFolder("data/calendars/acct/piped");
  ASSERT_EQ(mkfifo(path("data/calendars/acct/piped/displayname").c_str(), 0644), 0);
  int pipe = open(path("data/calendars/acct/piped/displayname").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(pipe, 0);
  ASSERT_EQ(write(pipe, "Piped\n", 6), 6);
  testsupport::ProcessResult result = runReader(R"({"cmd":"status"})", path("data"), true);
  close(pipe);
  expectCleanAnswer(result);
  nlohmann::json calendars = nlohmann::json::parse(result.out)["calendars"];
  std::vector<std::string> listed;
  for (const nlohmann::json& calendar : calendars)
    listed.push_back(calendar["id"].get<std::string>() + "=" +
                     calendar["title"].get<std::string>() + "@" +
                     calendar["source"].get<std::string>());
  std::string longTitle(80, 'x');
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "acct/dangling=dangling@Account", "acct/folder-name=folder-name@Account",
                        "acct/linked=Linked@Account", "acct/long=" + longTitle + "@Account",
                        "acct/named=Named@Account", "acct/piped=piped@Account",
                        "acct/plain=plain@Account", "acct/shut=shut@Account",
                        "acct/zero=zero@Account", "dated.ics=Dated@On this Mac"}));
}

// A device that answers a read with a short line (the kernel's log) gives no title either,
// through a link or as the entry itself (as root makes it, or an archive restored as root):
// only regular files name calendars.
TEST_F(StoreProcessTest, DeviceGivesNoTitle) {
  char line[256];
  int log = open("/dev/kmsg", O_RDONLY | O_NONBLOCK);
  ssize_t got = log >= 0 ? pread(log, line, sizeof line, 0) : -1;
  if (log >= 0) close(log);
  if (got <= 0) GTEST_SKIP() << "/dev/kmsg cannot be read here";
  writeFile("data/calendars/acct/displayname", "Account\n");
  makeFolder("data/calendars/acct/log");
  ASSERT_EQ(symlink("/dev/kmsg", path("data/calendars/acct/log/displayname").c_str()), 0);
  std::string expected = R"({"id":"acct\/log","title":"log","source":"Account"})";
  makeFolder("data/calendars/acct/node");
  if (mknod(path("data/calendars/acct/node/displayname").c_str(), S_IFCHR | 0444, makedev(1, 11)) ==
      0)
    expected += R"(,{"id":"acct\/node","title":"node","source":"Account"})";
  testsupport::ProcessResult result = runReader(R"({"cmd":"status"})", path("data"));
  expectCleanAnswer(result);
  EXPECT_EQ(result.out,
            R"({"ok":true,"authorization":"full","calendars":[)" + expected + R"(],"events":[]})");
}

}  // namespace
