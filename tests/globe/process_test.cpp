// globe-watch as the host runs it, against keyboards emulated with umockdev: the key lines, the
// keyboards plugged in and out, and the wait for a readable keyboard.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "watch_process.h"

namespace {

using namespace globetest;
using testsupport::Child;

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

}  // namespace
