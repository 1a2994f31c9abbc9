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

// A flags-changed event of `key` with the event's modifier set, or a key-down (of an arrow or
// any other key: the key-down handler does not look) when `keyDown`.
struct Event {
  std::uint16_t key;
  std::uint64_t modifiers;
  bool keyDown = false;
};
const Event KeyDown{0, 0, true};

using Lines = std::vector<std::string>;

struct Sequence {
  const char* name;
  std::vector<Event> events;
  Lines filtered;  // through the filter
  Lines raw;       // the event's own modifier set, as before the filter
};

// Real fn presses give the same lines either way; the function flag of a held arrow key (the
// KeyDown before it stays down) gives none through the filter.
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
     {{ShiftKey, Shift}, {FnKey, Fn | Shift}, KeyDown, {FnKey, Shift}, {ShiftKey, 0}},
     {"chord", "fn-up"},
     {"chord", "fn-up"}},
    {"FnAndArrow",
     {{FnKey, Fn}, KeyDown, KeyDown, {FnKey, 0}},
     {"fn-down", "chord", "fn-up"},
     {"fn-down", "chord", "fn-up"}},
    {"OptionAndCapsLockWhileFnHeld",
     {{FnKey, Fn}, {OptionKey, Fn | Opt}, {OptionKey, Fn}, {CapsKey, Fn | Caps}, {FnKey, Caps}},
     {"fn-down", "fn-up"},
     {"fn-down", "fn-up"}},
    {"TwoPresses",
     {{FnKey, Fn}, {FnKey, 0}, {FnKey, Fn}, KeyDown, {FnKey, 0}},
     {"fn-down", "fn-up", "fn-down", "chord", "fn-up"},
     {"fn-down", "fn-up", "fn-down", "chord", "fn-up"}},
    // Shift held, an arrow pressed, Shift released before the arrow, then the next key and the
    // next modifier change.
    {"SelectionGesture",
     {{ShiftKey, Shift}, KeyDown, {ShiftKey, Fn}, KeyDown, {CommandKey, Cmd}, {CommandKey, 0}},
     {},
     {"fn-down", "chord", "fn-up"}},
    {"ShiftPressedAndReleasedWhileArrowHeld",
     {KeyDown, {ShiftKey, Shift | Fn}, KeyDown, {ShiftKey, Fn}, {ControlKey, Ctrl}},
     {},
     {"chord", "fn-up"}},
    {"ControlWhileArrowHeld",
     {KeyDown, {ControlKey, Ctrl | Fn}, {ControlKey, Fn}, {ShiftKey, Shift}},
     {},
     {"cmd-down", "cmd-up", "fn-up"}},
    // fn released before the arrow: its own event still carries the arrow's flag.
    {"FnReleasedWhileArrowHeld",
     {KeyDown, {FnKey, Fn}, {FnKey, Fn}, KeyDown, {ShiftKey, Shift}},
     {"fn-down", "fn-up"},
     {"fn-down", "chord", "fn-up"}},
    {"FnReleasedWhileArrowHeldThenShift",
     {KeyDown,
      {FnKey, Fn},
      {FnKey, Fn},
      {ShiftKey, Shift | Fn},
      {ShiftKey, Fn},
      {FnKey, Fn},
      {FnKey, 0}},
     {"fn-down", "fn-up", "fn-down", "fn-up"},
     {"fn-down", "fn-up"}},
    // A watcher started while fn is held counts it from its next event of its own.
    {"StartedWithFnHeld",
     {{ControlKey, Fn | Ctrl}, {ControlKey, Fn}, {FnKey, 0}, {FnKey, Fn}, {FnKey, 0}},
     {"fn-down", "fn-up"},
     {"cmd-down", "cmd-up", "fn-up", "fn-down", "fn-up"}},
};

Lines run(const Sequence& sequence, bool filtered) {
  globe::fnKeyHeld = false;
  resetKeyState();
  globetest::captureOutput();
  for (const Event& event : sequence.events) {
    if (event.keyDown)
      globe::keyDown();
    else
      globe::flagsChanged(filtered ? globe::filterFunctionFlag(event.key, event.modifiers)
                                   : event.modifiers);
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
  const std::uint64_t others = Ctrl | Shift | Opt | Cmd | Caps | 0x10FFFF;
  EXPECT_EQ(globe::filterFunctionFlag(ShiftKey, others | Fn), others);
  EXPECT_EQ(globe::filterFunctionFlag(FnKey, others | Fn), others | Fn);
  EXPECT_EQ(globe::filterFunctionFlag(ShiftKey, others), others | Fn);
  EXPECT_EQ(globe::filterFunctionFlag(FnKey, others), others);
  EXPECT_FALSE(globe::fnKeyHeld);
}

}  // namespace
