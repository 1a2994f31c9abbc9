// globe-watch as the host runs it: the real program on pipes, against emulated keyboards
// (umockdev) and a private settings store (dconf on a private session bus).
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "process.h"

namespace {

using namespace std::chrono_literals;
using testsupport::Child;
using Lines = std::vector<std::string>;

const std::string kWatch = GLOBE_WATCH;
const std::string kTestbed = GLOBE_TESTBED;
const std::string kKeyboards = KEYBOARDS_DIR;
const std::string kEvents = EVENTS_DIR;
const std::string kInotifyFailsInit = INOTIFY_FAILS_INIT;
const std::string kInotifyFailsWatch = INOTIFY_FAILS_WATCH;
constexpr auto kBound = 20s;  // generous: what must happen happens long before

// The private homes made by this test process, removed when it ends.
std::vector<std::string> homes;

class RemoveHomes : public testing::Environment {
  void TearDown() override {
    for (const std::string& home : homes) std::filesystem::remove_all(home);
  }
};
testing::Environment* const removeHomes = testing::AddGlobalTestEnvironment(new RemoveHomes);

// A fresh home and runtime folder, so that nothing is read from or left in the real ones.
std::vector<std::string> privateHome() {
  std::string base = testing::TempDir() + "globe-XXXXXX";
  if (!mkdtemp(base.data())) return {};
  homes.push_back(base);
  return {"HOME=" + base, "XDG_CONFIG_HOME=" + base + "/config", "XDG_RUNTIME_DIR=" + base,
          "XDG_CACHE_HOME=" + base + "/cache", "DBUS_SESSION_BUS_ADDRESS"};
}

Lines readLines(Child& child, size_t count) {
  Lines lines;
  while (lines.size() < count) {
    std::optional<std::string> line = testsupport::readLine(child, kBound);
    if (!line) break;
    lines.push_back(*line);
  }
  return lines;
}

// Closes standard input and expects the end: status 0, nothing more printed, no error text.
void expectCleanEnd(Child& child) {
  testsupport::closeInput(child);
  EXPECT_EQ(testsupport::readFor(child, kBound), "");
  EXPECT_EQ(testsupport::waitExit(child, kBound), 0);
  EXPECT_EQ(child.errText, "");
}

// globe-watch in a test bed; `steps` as globe-testbed takes them.
Child startInBed(const std::vector<std::string>& steps) {
  std::vector<std::string> argv = {kTestbed, kKeyboards, kWatch};
  argv.insert(argv.end(), steps.begin(), steps.end());
  testsupport::ProcessOptions options;
  options.env = privateHome();
  return testsupport::startProcess(argv, options);
}

struct KeyCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> keyboards;  // keyboard, events file
  Lines lines;
};

const KeyCase kKeyCases[] = {
    {"FnAlone", {{"fn-keyboard", "fn-alone"}}, {"fn-down", "fn-up"}},
    {"ControlInOwnFrames",
     {{"fn-keyboard", "fn-then-control"}},
     {"fn-down", "cmd-down", "cmd-up", "fn-up"}},
    {"ControlInOneFrame", {{"fn-keyboard", "fn-control-one-frame"}}, {"cmd-down", "cmd-up"}},
    {"FnUpWithoutFnDown",
     {{"fn-keyboard", "fn-up-without-fn-down"}},
     {"cmd-down", "cmd-up", "fn-up"}},
    {"ControlHeldFirst", {{"fn-keyboard", "control-held-first"}}, {"cmd-down", "cmd-up"}},
    {"RightControl",
     {{"fn-keyboard", "right-control"}},
     {"fn-down", "cmd-down", "cmd-up", "fn-up"}},
    {"ShiftHeld", {{"fn-keyboard", "fn-with-shift"}}, {"chord", "fn-up"}},
    {"OneChordPerPress",
     {{"fn-keyboard", "chords"}},
     {"fn-down", "chord", "fn-up", "fn-down", "chord", "fn-up"}},
    {"CapsLockIgnored", {{"fn-keyboard", "caps-lock"}}, {"fn-down", "fn-up"}},
    {"OptionThenControl",
     {{"fn-keyboard", "option-then-control"}},
     {"fn-down", "cmd-down", "cmd-up", "fn-up"}},
    // Records lost: the keyboard's own state (nothing held) replaces what was missed.
    {"DroppedEventsResynchronise", {{"fn-keyboard", "dropped-events"}}, {"fn-down", "fn-up"}},
    // Records lost on one keyboard while nothing was held on it: nothing to catch up, and the
    // key struck next on it still counts.
    {"DroppedWithNothingToCatchUp",
     {{"fn-keyboard", "two-keyboards-fn"}, {"plain-keyboard", "dropped-nothing-held"}},
     {"fn-down", "chord", "fn-up"}},
    {"TwoKeyboardsCombine",
     {{"plain-keyboard", "two-keyboards-control"}, {"fn-keyboard", "two-keyboards-fn"}},
     {"cmd-down", "chord", "cmd-up"}},
};

// Key presses on emulated keyboards give "ready", the setting line, then exactly their lines.
TEST(GlobeWatchKeysTest, PrintsTheKeyLinesOfEachSequence) {
  for (const KeyCase& test : kKeyCases) {
    SCOPED_TRACE(test.name);
    std::vector<std::string> steps;
    for (const auto& [keyboard, events] : test.keyboards)
      steps.push_back(std::string("add:") + keyboard + ":" + kEvents + "/" + events + ".events");
    steps.push_back("start");
    Child child = startInBed(steps);
    ASSERT_GT(child.pid, 0);
    Lines expected = {"ready", "globe -1"};
    expected.insert(expected.end(), test.lines.begin(), test.lines.end());
    EXPECT_EQ(readLines(child, expected.size()), expected);
    expectCleanEnd(child);
    testsupport::stopProcess(child);
  }
}

// Keyboards plugged in while it runs are read; one unplugged with fn held leaves fn released;
// the same keyboard plugged in again is read again.
TEST(GlobeWatchKeysTest, FollowsKeyboardsPluggedInAndOut) {
  Child child = startInBed({"add:fn-keyboard:" + kEvents + "/hotplug-fn-held.events", "start",
                            "wait:fn-down", "add:plain-keyboard:" + kEvents + "/hotplug-key.events",
                            "wait:chord", "remove:fn-keyboard", "wait:fn-up",
                            "add:fn-keyboard-2:" + kEvents + "/hotplug-fn-again.events"});
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(readLines(child, 7),
            (Lines{"ready", "globe -1", "fn-down", "chord", "fn-up", "fn-down", "fn-up"}));
  expectCleanEnd(child);
  testsupport::stopProcess(child);
}

// Keyboards plugged in while it runs are found with inotify and without it (no instance, or no
// watch), also after the last one unplugged took /dev/input with it and the next one brought the
// folder back.
TEST(GlobeWatchKeysTest, FindsKeyboardsPluggedInAfterTheFolderWent) {
  const std::pair<const char*, std::string> kInotify[] = {
      {"WithInotify", ""}, {"NoInstance", kInotifyFailsInit}, {"NoWatch", kInotifyFailsWatch}};
  for (const auto& [name, shim] : kInotify) {
    SCOPED_TRACE(name);
    std::vector<std::string> steps = {"add:plain-keyboard:" + kEvents + "/no-keys.events",
                                      "start",
                                      "wait:globe -1",
                                      "add:fn-keyboard:" + kEvents + "/hotplug-fn-again.events",
                                      "wait:fn-up",
                                      "remove:fn-keyboard",
                                      "remove:plain-keyboard",
                                      "add:fn-keyboard-2:" + kEvents + "/hotplug-fn-again.events"};
    if (!shim.empty()) steps.insert(steps.begin(), "preload:" + shim);
    Child child = startInBed(steps);
    ASSERT_GT(child.pid, 0);
    EXPECT_EQ(readLines(child, 6),
              (Lines{"ready", "globe -1", "fn-down", "fn-up", "fn-down", "fn-up"}));
    expectCleanEnd(child);
    testsupport::stopProcess(child);
  }
}

// Records of two keyboards that wait together while the program is held up are taken in the
// order they were made: fn down at 2.0 s and up at 2.2 s on one keyboard and a letter at 2.1 s
// on the other, all read only once the program runs again, still make a chord.
TEST(GlobeWatchKeysTest, KeepsTimeOrderAcrossKeyboardsAfterAStall) {
  Child child = startInBed({"add:fn-keyboard:" + kEvents + "/stall-fn.events",
                            "add:plain-keyboard:" + kEvents + "/stall-key.events", "start",
                            "wait:globe -1", "stall:4"});
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(readLines(child, 5), (Lines{"ready", "globe -1", "fn-down", "chord", "fn-up"}));
  expectCleanEnd(child);
  testsupport::stopProcess(child);
}

// A keyboard that hangs up changes nothing in the order of the others: three keyboards served in
// the order A, C, B (the last two plugged in while it runs, each read once before it goes on),
// fn down and up on B with a letter struck on A between them, all read in one loop turn in which
// C hangs up, still make a chord.
TEST(GlobeWatchKeysTest, KeepsTimeOrderWhenAKeyboardHangsUp) {
  Child child =
      startInBed({"add:plain-keyboard:" + kEvents + "/hangup-key.events", "start", "wait:globe -1",
                  "add:fn-keyboard-2:" + kEvents + "/hotplug-fn-again.events", "wait:fn-up",
                  "add:fn-keyboard:" + kEvents + "/hangup-fn.events", "wait:fn-up", "hold",
                  "sleep:6", "hangup:fn-keyboard-2", "go"});
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(readLines(child, 9), (Lines{"ready", "globe -1", "fn-down", "fn-up", "fn-down", "fn-up",
                                        "fn-down", "chord", "fn-up"}));
  expectCleanEnd(child);
  testsupport::stopProcess(child);
}

// A device that libevdev finds fault with as it opens it (a touchpad with an empty tracking-id
// range) is passed over without a word on standard error; the keyboard beside it is read.
TEST(GlobeWatchKeysTest, QuirkyDeviceLeavesStandardErrorEmpty) {
  Child child = startInBed({"add:bad-touchpad:" + kEvents + "/no-keys.events",
                            "add:fn-keyboard:" + kEvents + "/fn-alone.events", "start"});
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(readLines(child, 4), (Lines{"ready", "globe -1", "fn-down", "fn-up"}));
  expectCleanEnd(child);
  testsupport::stopProcess(child);
}

// With no readable keyboard it waits; the first keyboard plugged in brings "ready", once.
TEST(GlobeWatchTrustTest, ReadyOnceAKeyboardAppears) {
  Child child =
      startInBed({"start", "wait:globe -1", "add:fn-keyboard:" + kEvents + "/late-fn.events"});
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(readLines(child, 5), (Lines{"untrusted", "globe -1", "ready", "fn-down", "fn-up"}));
  expectCleanEnd(child);
  testsupport::stopProcess(child);
}

// Lines on standard input, empty ones and an unterminated last one included, change nothing.
TEST(GlobeWatchInputTest, IgnoresInputLines) {
  Child child = startInBed({"start"});
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(readLines(child, 2), (Lines{"untrusted", "globe -1"}));
  EXPECT_TRUE(testsupport::writeInput(child, "\n\nready\nfn-down\n\n"));
  EXPECT_TRUE(testsupport::writeInput(child, std::string(10000, 'x') + "\nlast"));
  EXPECT_EQ(testsupport::readFor(child, 1500ms), "");
  expectCleanEnd(child);
  testsupport::stopProcess(child);
}

// Standard input already at its end: status 0, at most the first lines, no error text.
TEST(GlobeWatchInputTest, EndsAtOnceWithoutInput) {
  for (const std::string& argv0 : {kWatch, kTestbed}) {
    std::vector<std::string> argv = {argv0};
    if (argv0 == kTestbed) argv = {kTestbed, kKeyboards, kWatch, "start"};
    testsupport::ProcessOptions options;
    options.env = privateHome();
    testsupport::ProcessResult result = testsupport::runProcess(argv, "", options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.err, "");
    std::string untrusted = "untrusted\nglobe -1\n", ready = "ready\nglobe -1\n";
    EXPECT_TRUE(untrusted.starts_with(result.out) || ready.starts_with(result.out)) << result.out;
  }
}

// Standard input closed before the start (not even a pipe): that is its end, status 0.
TEST(GlobeWatchInputTest, EndsWhenStartedWithoutStandardInput) {
  testsupport::ProcessOptions options;
  options.env = privateHome();
  options.bound = kBound;
  testsupport::ProcessResult result =
      testsupport::runProcess({"/bin/sh", "-c", "exec \"$0\" <&-", kWatch}, "", options);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
}

// Standard error is /dev/null for the whole run: what GLib prints straight to it while it
// loads (the help text of its debug variables) reaches nobody.
TEST(GlobeWatchInputTest, LibrariesCannotReachStandardError) {
  testsupport::ProcessOptions options;
  options.env = privateHome();
  for (const char* talk : {"G_DEBUG=help", "G_SLICE=help", "G_MESSAGES_DEBUG=all"})
    options.env.push_back(talk);
  Child child = testsupport::startProcess({kWatch}, options);
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(readLines(child, 2).size(), 2u);
  std::error_code failed;
  std::string fd2 = "/proc/" + std::to_string(child.pid) + "/fd/2";
  EXPECT_EQ(std::filesystem::read_symlink(fd2, failed).string(), "/dev/null");
  expectCleanEnd(child);
  testsupport::stopProcess(child);
}

// A host that stops reading loses the lines but does not end the watcher: when its input
// ends, the status is still 0.
TEST(GlobeWatchInputTest, OutlivesAClosedOutput) {
  testsupport::ProcessOptions options;
  options.env = privateHome();
  // With SIGPIPE at its default, as a host may start it (this test process ignores it).
  Child child =
      testsupport::startProcess({"/usr/bin/env", "--default-signal=PIPE", kWatch}, options);
  ASSERT_GT(child.pid, 0);
  close(child.out);  // the program prints its first lines after this, before its loop
  child.out = -1;
  expectCleanEnd(child);
  testsupport::stopProcess(child);
}

// Where no worker thread can be started, the main loop reads the input and still ends at its
// end with status 0.
TEST(GlobeWatchInputTest, EndsWithoutAWorkerThread) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  testsupport::ProcessOptions options;
  options.env = privateHome();
  options.uid = 65534;
  options.gid = 65534;
  // The leak checker of a sanitizer build needs a thread of its own at exit.
  options.env.push_back("ASAN_OPTIONS=detect_leaks=0");
  // One process per user, no thread more: the worker cannot start.
  Child child = testsupport::startProcess({"/usr/bin/prlimit", "--nproc=1", kWatch}, options);
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(readLines(child, 2).size(), 2u);
  EXPECT_TRUE(testsupport::writeInput(child, "line\n\nlast"));
  EXPECT_EQ(testsupport::readFor(child, 500ms), "");
  expectCleanEnd(child);
  testsupport::stopProcess(child);
}

// Besides the main thread, only the standard-input worker runs.
TEST(GlobeWatchInputTest, RunsOnTwoThreads) {
  testsupport::ProcessOptions options;
  options.env = privateHome();
  Child child = testsupport::startProcess({kWatch}, options);
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(readLines(child, 2).size(), 2u);
  int threads = 0;
  std::string tasks = "/proc/" + std::to_string(child.pid) + "/task";
  if (DIR* dir = opendir(tasks.c_str())) {
    while (dirent* entry = readdir(dir)) threads += entry->d_name[0] != '.';
    closedir(dir);
  }
  EXPECT_EQ(threads, 2);
  expectCleanEnd(child);
  testsupport::stopProcess(child);
}

// The setting store: globe-watch in a test bed, on a private session bus whose address it
// prints first, and `dconf` writing to the same store.
class GlobeWatchSettingTest : public testing::Test {
 protected:
  void SetUp() override {
    env = privateHome();
    testsupport::ProcessOptions options;
    options.env = env;
    child = testsupport::startProcess(
        {"/usr/bin/dbus-run-session", "--", "/bin/sh", "-c",
         "echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec \"$0\" \"$1\" \"$2\" start", kTestbed,
         kKeyboards, kWatch},
        options);
    std::optional<std::string> address = testsupport::readLine(child, kBound);
    ASSERT_TRUE(address);
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + *address);
    EXPECT_EQ(readLines(child, 2), (Lines{"untrusted", "globe -1"}));
  }
  void TearDown() override {
    testsupport::closeInput(child);
    EXPECT_EQ(testsupport::waitExit(child, kBound), 0);
    testsupport::stopProcess(child);
  }
  void write(const std::string& value) {
    testsupport::ProcessOptions options;
    options.env = env;
    testsupport::ProcessResult result = testsupport::runProcess(
        {"/usr/bin/dconf", "write", "/com/apple/HIToolbox/AppleFnUsageType", value}, "", options);
    EXPECT_EQ(result.exitCode, 0) << result.err;
  }
  void reset() {
    testsupport::ProcessOptions options;
    options.env = env;
    testsupport::ProcessResult result = testsupport::runProcess(
        {"/usr/bin/dconf", "reset", "/com/apple/HIToolbox/AppleFnUsageType"}, "", options);
    EXPECT_EQ(result.exitCode, 0) << result.err;
  }
  std::optional<std::string> next() { return testsupport::readLine(child, kBound); }

  std::vector<std::string> env;
  Child child;
};

// Each value written by another process shows at a following poll: integers of any width in
// full, anything else as -1.
TEST_F(GlobeWatchSettingTest, ReportsWhatOthersWrite) {
  const std::pair<const char*, const char*> kWrites[] = {
      {"2", "globe 2"},
      {"'text'", "globe -1"},
      {"int64 -9223372036854775807", "globe -9223372036854775807"},
      {"2.5", "globe -1"},
      {"uint16 7", "globe 7"},
      {"true", "globe -1"},
      {"0", "globe 0"},
      {"", "globe -1"},  // removed
  };
  for (const auto& [value, line] : kWrites) {
    if (*value)
      write(value);
    else
      reset();
    EXPECT_EQ(next(), std::optional<std::string>(line)) << value;
  }
}

// A value changed and changed back between two polls shows nothing.
TEST_F(GlobeWatchSettingTest, IgnoresAChangeUndoneBetweenPolls) {
  write("1");
  ASSERT_EQ(next(), std::optional<std::string>("globe 1"));
  // A poll has just run; the next one is about 3 seconds away.
  write("5");
  write("1");
  EXPECT_EQ(testsupport::readFor(child, 4500ms), "");
  write("3");
  EXPECT_EQ(next(), std::optional<std::string>("globe 3"));
}

}  // namespace
