// The key-state machine: every row of its table, and the sequences that follow from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "globe/keys.h"
#include "key_state.h"
#include "output_capture.h"

namespace {

using globe::chordSent;
using globe::commandDown;
using globe::fnDown;
using namespace globetest;

struct Row {
  int row;
  bool fnBefore, commandBefore;
  std::uint64_t modifiers;
  const char* line;  // "" for none
  bool fnAfter, commandAfter;
  bool chordResetAfter;  // chordSent is false afterwards although it was true before
};

// Each row with every mix of the flags that the row says do not matter; chordSent starts true
// so that the rows that begin a press show its reset.
const Row kRows[] = {
    {1, false, false, 0, "", false, false, false},
    {1, false, false, Ctrl | Shift | Caps, "", false, false, false},
    {2, true, false, 0, "fn-up", false, false, false},
    {2, true, false, Ctrl | Cmd, "fn-up", false, false, false},
    {3, true, true, 0, "cmd-up", false, false, false},
    {3, true, true, Ctrl | Opt, "cmd-up", false, false, false},
    {4, false, false, Fn | Shift, "", true, false, true},
    {4, false, false, Fn | Ctrl | Cmd, "", true, false, true},
    {4, false, false, Fn | Opt | Caps, "", true, false, true},
    {5, false, false, Fn, "fn-down", true, false, true},
    {5, false, false, Fn | Caps | 0xFFFF, "fn-down", true, false, true},
    {6, false, false, Fn | Ctrl, "cmd-down", true, true, true},
    {7, true, true, Fn | Ctrl, "", true, true, false},
    {7, true, true, Fn | Ctrl | Shift | Cmd, "", true, true, false},
    {8, true, true, Fn, "cmd-up", true, false, false},
    {8, true, true, Fn | Opt, "cmd-up", true, false, false},
    {9, true, false, Fn | Ctrl, "cmd-down", true, true, false},
    {10, true, false, Fn | Ctrl | Shift, "", true, false, false},
    {10, true, false, Fn | Ctrl | Cmd | Opt, "", true, false, false},
    {11, true, false, Fn, "", true, false, false},
    {11, true, false, Fn | Opt, "", true, false, false},
};

// flagsChanged follows its table row by row: the line printed and the state afterwards.
TEST(KeyStateTest, FollowsEveryRowOfTheTable) {
  for (const Row& row : kRows) {
    resetKeyState(row.fnBefore, row.commandBefore, true);
    globetest::captureOutput();
    globe::flagsChanged(row.modifiers);
    std::vector<std::string> lines = globetest::takeLines();
    std::vector<std::string> expected;
    if (*row.line) expected.push_back(row.line);
    SCOPED_TRACE("row " + std::to_string(row.row));
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(fnDown, row.fnAfter);
    EXPECT_EQ(commandDown, row.commandAfter);
    EXPECT_EQ(chordSent, !row.chordResetAfter);
  }
}

// A step of a sequence: a flags change with this modifier set, or a key-down when `key`.
struct Step {
  std::uint64_t modifiers;
  bool key = false;
};
const Step Key{0, true};

struct Sequence {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> lines;
};

const Sequence kSequences[] = {
    {"FunctionAlone", {{Fn}, {0}}, {"fn-down", "fn-up"}},
    {"ControlInSeparateChanges",
     {{Fn}, {Fn | Ctrl}, {Fn}, {0}},
     {"fn-down", "cmd-down", "cmd-up", "fn-up"}},
    {"BothInOneChange", {{Fn | Ctrl}, {0}}, {"cmd-down", "cmd-up"}},
    {"FnUpWithoutFnDown", {{Fn | Ctrl}, {Fn}, {0}}, {"cmd-down", "cmd-up", "fn-up"}},
    {"ControlHeldFirst", {{Ctrl}, {Fn | Ctrl}}, {"cmd-down"}},
    {"ShiftMakesThePressSilent", {{Shift}, {Fn | Shift}, Key, {Shift}, {0}}, {"chord", "fn-up"}},
    {"OptionThenControl",
     {{Fn}, {Fn | Opt}, {Fn | Opt | Ctrl}, {Fn | Ctrl}},
     {"fn-down", "cmd-down"}},
    {"ShiftInChordMode",
     {{Fn | Ctrl}, {Fn | Ctrl | Shift}, {Fn | Ctrl}, {Fn}},
     {"cmd-down", "cmd-up"}},
    {"ModifiersAloneWhileIdle", {{Shift}, {0}, {Opt}, {0}, {Cmd}, {0}, {Ctrl}, {0}}, {}},
    {"CapsLockWhileFnHeld", {{Fn}, {Fn | Caps}, {Fn}}, {"fn-down"}},
    {"OneChordPerPress",
     {{Fn}, Key, Key, Key, {0}, {Fn}, Key, {0}},
     {"fn-down", "chord", "fn-up", "fn-down", "chord", "fn-up"}},
    {"ChordInChordMode", {{Fn | Ctrl}, Key, Key}, {"cmd-down", "chord"}},
    {"KeyWithoutFn", {Key, {Ctrl}, Key}, {}},
    {"StartedWithFnHeld", {{0}, Key}, {}},
    {"FirstChangeStillCarryingFn", {{Fn | Caps}, {Fn}}, {"fn-down"}},
};

// The sequences of presses print exactly their lines, in order.
TEST(KeyStateTest, PrintsTheLinesOfEachSequence) {
  for (const Sequence& sequence : kSequences) {
    resetKeyState();
    globetest::captureOutput();
    for (const Step& step : sequence.steps) {
      if (step.key)
        globe::keyDown();
      else
        globe::flagsChanged(step.modifiers);
    }
    EXPECT_EQ(globetest::takeLines(), sequence.lines) << sequence.name;
    EXPECT_FALSE(commandDown && !fnDown) << sequence.name;
  }
}

// say writes the text and one line feed, nothing else.
TEST(SayTest, WritesOneLine) {
  globetest::captureOutput();
  globe::say("globe -12");
  globe::say("");
  EXPECT_EQ(globetest::takeLines(), (std::vector<std::string>{"globe -12", ""}));
}

// say flushes each line at once, also where standard output is fully buffered.
TEST(SayTest, FlushesEachLine) {
  static char buffer[BUFSIZ];
  globetest::captureOutput();
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  globe::say("fn-down");
  EXPECT_EQ(globetest::flushedText(), "fn-down\n");
  globe::say("fn-up");
  EXPECT_EQ(globetest::flushedText(), "fn-down\nfn-up\n");
  globetest::takeLines();
}

}  // namespace
