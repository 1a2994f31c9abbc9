// The fn filter of the macOS layer: event sequences with their key codes through the filter into
// the key-state machine, beside the lines the same events give without it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "globe/fn_filter.h"
#include "globe/keys.h"
#include "key_state.h"
#include "output_capture.h"

namespace {

using namespace globetest;

// Virtual key codes of the modifier keys (kVK_Function, kVK_Shift, ...).
constexpr std::uint16_t FnKey = globe::kFunctionKeyCode;
constexpr std::uint16_t ShiftKey = 56;
constexpr std::uint16_t ControlKey = 59;
constexpr std::uint16_t OptionKey = 58;
constexpr std::uint16_t CommandKey = 55;
constexpr std::uint16_t CapsKey = 57;

enum Kind { FlagsChanged, KeyDown, KeyUp };

// A flags-changed event of `key` with the event's modifier set, or a key-down or key-up of `key`.
struct Event {
  std::uint16_t key;
  std::uint64_t modifiers;
  Kind kind = FlagsChanged;
};
const Event Letter{0, 0, KeyDown};   // kVK_ANSI_A
const Event Arrow{123, 0, KeyDown};  // kVK_LeftArrow: sets the function flag
const Event ArrowUp{123, 0, KeyUp};
const Event PageUp{116, 0, KeyDown};  // fn and the up arrow on a laptop
const Event PageUpUp{116, 0, KeyUp};
const Event Globe{globe::kGlobeKeyCode, 0, KeyDown};  // the globe key's own key-down

using Lines = std::vector<std::string>;

struct Sequence {
  const char* name;
  std::vector<Event> events;
  Lines filtered;  // through the filter
  Lines raw;       // the event's own modifier set, every key-down counted, as before the filter
};

// Real fn presses give the same lines either way; the function flag of a held arrow key (the
// Arrow before it stays down) gives none through the filter.
const Sequence kSequences[] = {
    {"FnAlone", {{FnKey, Fn}, {FnKey, 0}}, {"fn-down", "fn-up"}, {"fn-down", "fn-up"}},
    {"FnThenControl",
     {{FnKey, Fn}, {ControlKey, Fn | Ctrl}, {ControlKey, Fn}, {FnKey, 0}},
     {"fn-down", "cmd-down", "cmd-up", "fn-up"},
     {"fn-down", "cmd-down", "cmd-up", "fn-up"}},
    {"ControlHeldFirst",
     {{ControlKey, Ctrl}, {FnKey, Fn | Ctrl}, {FnKey, Ctrl}, {ControlKey, 0}},
     {"cmd-down", "cmd-up"},
     {"cmd-down", "cmd-up"}},
    {"FnWithShift",
     {{ShiftKey, Shift}, {FnKey, Fn | Shift}, Letter, {FnKey, Shift}, {ShiftKey, 0}},
     {"chord", "fn-up"},
     {"chord", "fn-up"}},
    {"FnAndArrow",
     {{FnKey, Fn}, Arrow, Arrow, {FnKey, 0}},
     {"fn-down", "chord", "fn-up"},
     {"fn-down", "chord", "fn-up"}},
    {"OptionAndCapsLockWhileFnHeld",
     {{FnKey, Fn}, {OptionKey, Fn | Opt}, {OptionKey, Fn}, {CapsKey, Fn | Caps}, {FnKey, Caps}},
     {"fn-down", "fn-up"},
     {"fn-down", "fn-up"}},
    {"TwoPresses",
     {{FnKey, Fn}, {FnKey, 0}, {FnKey, Fn}, Letter, {FnKey, 0}},
     {"fn-down", "fn-up", "fn-down", "chord", "fn-up"},
     {"fn-down", "fn-up", "fn-down", "chord", "fn-up"}},
    // Shift held, an arrow pressed, Shift released before the arrow, then the next key and the
    // next modifier change.
    {"SelectionGesture",
     {{ShiftKey, Shift}, Arrow, {ShiftKey, Fn}, Arrow, {CommandKey, Cmd}, {CommandKey, 0}},
     {},
     {"fn-down", "chord", "fn-up"}},
    {"ShiftPressedAndReleasedWhileArrowHeld",
     {Arrow, {ShiftKey, Shift | Fn}, Arrow, {ShiftKey, Fn}, {ControlKey, Ctrl}},
     {},
     {"chord", "fn-up"}},
    {"ControlWhileArrowHeld",
     {Arrow, {ControlKey, Ctrl | Fn}, {ControlKey, Fn}, {ShiftKey, Shift}},
     {},
     {"cmd-down", "cmd-up", "fn-up"}},
    // fn released before the arrow: its own event still carries the arrow's flag.
    {"FnReleasedWhileArrowHeld",
     {Arrow, {FnKey, Fn}, {FnKey, Fn}, Arrow, {ShiftKey, Shift}},
     {"fn-down", "fn-up"},
     {"fn-down", "chord", "fn-up"}},
    {"FnReleasedWhileArrowHeldThenShift",
     {Arrow,
      {FnKey, Fn},
      {FnKey, Fn},
      {ShiftKey, Shift | Fn},
      {ShiftKey, Fn},
      {FnKey, Fn},
      {FnKey, 0}},
     {"fn-down", "fn-up", "fn-down", "fn-up"},
     {"fn-down", "fn-up"}},
    // fn pressed with an arrow (Page Up), the arrow released first, then fn pressed on another
    // keyboard before the first is released: the arrow is known to be up once the flag was
    // clear.
    {"ArrowReleasedBeforeAnotherPress",
     {{FnKey, Fn}, Arrow, {FnKey, 0}, {FnKey, Fn}, {FnKey, Fn}, Letter, {FnKey, Fn}, {FnKey, 0}},
     {"fn-down", "chord", "fn-up", "fn-down", "chord", "fn-up"},
     {"fn-down", "chord", "fn-up", "fn-down", "chord", "fn-up"}},
    // A watcher started while fn is held counts it from its next event of its own.
    {"StartedWithFnHeld",
     {{ControlKey, Fn | Ctrl}, {ControlKey, Fn}, {FnKey, 0}, {FnKey, Fn}, {FnKey, 0}},
     {"fn-down", "fn-up"},
     {"cmd-down", "cmd-up", "fn-up", "fn-down", "fn-up"}},
    // fn pressed on two keyboards, overlapping: the second press and the first release keep the
    // flag, and it is one press.
    {"FnOnTwoKeyboardsOverlapping",
     {{FnKey, Fn}, {FnKey, Fn}, Letter, {FnKey, Fn}, Letter, {FnKey, 0}},
     {"fn-down", "chord", "fn-up"},
     {"fn-down", "chord", "fn-up"}},
    // A release that never came (the event stream was interrupted), then a press, a key struck
    // and the release: fn is down throughout.
    {"ReleaseMissedThenPress",
     {{FnKey, Fn}, {FnKey, Fn}, Letter, {FnKey, 0}},
     {"fn-down", "chord", "fn-up"},
     {"fn-down", "chord", "fn-up"}},
    // A release that never came ends at the next modifier change, which says that fn is up.
    {"ReleaseMissedThenShift",
     {{FnKey, Fn}, {ShiftKey, Shift}, {ShiftKey, 0}, Letter},
     {"fn-down", "fn-up"},
     {"fn-down", "fn-up"}},
    // The globe key of recent Apple keyboards delivers a key-down of its own during its press.
    {"GlobeKeyDownDuringPress",
     {{FnKey, Fn}, Globe, Globe, {FnKey, 0}},
     {"fn-down", "fn-up"},
     {"fn-down", "chord", "fn-up"}},
    {"GlobeKeyDownThenLetter",
     {{FnKey, Fn}, Globe, Letter, {FnKey, 0}},
     {"fn-down", "chord", "fn-up"},
     {"fn-down", "chord", "fn-up"}},
    // A globe key that delivers only its key-downs (no fn key event) is no fn press.
    {"GlobeKeyDownsAlone", {Globe, Globe, Letter}, {}, {}},
    // An arrow pressed and released long before (text navigated, no modifier changed since)
    // holds no flag: fn on two keyboards is still one press, and a press after a release that
    // never came is still no release.
    {"ArrowUsedThenFnOnTwoKeyboards",
     {Arrow, ArrowUp, {FnKey, Fn}, {FnKey, Fn}, Letter, {FnKey, Fn}, Letter, {FnKey, 0}},
     {"fn-down", "chord", "fn-up"},
     {"fn-down", "chord", "fn-up"}},
    {"ArrowUsedThenReleaseMissedThenPress",
     {Arrow, ArrowUp, {FnKey, Fn}, {FnKey, Fn}, Letter, {FnKey, 0}},
     {"fn-down", "chord", "fn-up"},
     {"fn-down", "chord", "fn-up"}},
    // Page Up struck with fn held, then fn pressed on a second keyboard and both released.
    {"PageUpThenSecondKeyboard",
     {{FnKey, Fn}, PageUp, PageUpUp, {FnKey, Fn}, {FnKey, Fn}, {FnKey, 0}},
     {"fn-down", "chord", "fn-up"},
     {"fn-down", "chord", "fn-up"}},
    // An arrow held through an fn press: fn released before it, the arrow released, fn pressed
    // and released again.
    {"ArrowHeldThroughPressThenReleased",
     {Arrow, {FnKey, Fn}, {FnKey, Fn}, ArrowUp, {FnKey, Fn}, {FnKey, 0}},
     {"fn-down", "fn-up", "fn-down", "fn-up"},
     {"fn-down", "fn-up"}},
};

Lines run(const Sequence& sequence, bool filtered) {
  globe::fnKeyHeld = false;
  globe::flagKeysHeld.reset();
  resetKeyState();
  globetest::captureOutput();
  for (const Event& event : sequence.events) {
    if (event.kind == KeyDown) {
      if (!filtered || globe::filterKeyDown(event.key)) globe::keyDown();
    } else if (event.kind == KeyUp) {
      if (filtered) globe::filterKeyUp(event.key);
    } else {
      globe::flagsChanged(filtered ? globe::filterFunctionFlag(event.key, event.modifiers)
                                   : event.modifiers);
    }
  }
  return globetest::takeLines();
}

// Through the filter each sequence prints its lines; the raw column shows what the function
// flag of other keys printed before.
TEST(FnFilterTest, FollowsTheFnKeyAlone) {
  for (const Sequence& sequence : kSequences) {
    EXPECT_EQ(run(sequence, true), sequence.filtered) << sequence.name;
    EXPECT_EQ(run(sequence, false), sequence.raw) << sequence.name;
  }
}

// The filter changes the function flag alone and keeps every other bit, the device-dependent
// low bits included.
TEST(FnFilterTest, KeepsEveryOtherBit) {
  globe::fnKeyHeld = false;
  globe::flagKeysHeld.reset();
  const std::uint64_t others = Ctrl | Shift | Opt | Cmd | Caps | 0x10FFFF;
  EXPECT_EQ(globe::filterFunctionFlag(ShiftKey, others | Fn), others);
  EXPECT_EQ(globe::filterFunctionFlag(FnKey, others | Fn), others | Fn);
  EXPECT_EQ(globe::filterFunctionFlag(ShiftKey, others | Fn), others | Fn);
  EXPECT_EQ(globe::filterFunctionFlag(ShiftKey, others), others);
  EXPECT_FALSE(globe::fnKeyHeld);
}

// The keys that set the function flag of their own are the arrows, the block above them and
// the F keys; letters, modifiers and the globe key are not among them.
TEST(FnFilterTest, KnowsTheKeysThatSetTheFlag) {
  for (int key : {123, 124, 125, 126, 115, 119, 116, 121, 117, 114, 122, 120, 99, 118, 96,
                  97,  98,  100, 101, 109, 103, 111, 105, 107, 113, 106, 64,  79, 80,  90})
    EXPECT_TRUE(globe::setsFunctionFlag(static_cast<std::uint16_t>(key))) << key;
  for (int key : {0, 36, 49, 51, 53, 55, 56, 57, 58, 59, 63, 179})
    EXPECT_FALSE(globe::setsFunctionFlag(static_cast<std::uint16_t>(key))) << key;
}

}  // namespace
