/*
 * Each record updates the state of its own keyboard; a SYN_REPORT then compares the union over all
 * keyboards with the previous one and calls the sinks, flags first, key-downs after. Key presses
 * are only counted until then, so a modifier and a key of one frame come out in that order
 * whichever was read first. holdAtOpen and dropKeyboard change the same state outside a frame.
 */
#include "globe/keyframes_linux.h"

#include <cstddef>
#include <iterator>
#include <map>

#include "globe/keys.h"

namespace globe {
namespace {

struct Modifier {
  unsigned code;
  std::uint64_t flag;
};

// A key's index here is its bit in heldModifiers. Left and right keys share a flag but not a bit,
// so with both Shifts held, releasing one leaves kShiftFlag in the union.
constexpr Modifier kModifiers[] = {
    {KEY_FN, kFunctionFlag},       {KEY_LEFTCTRL, kControlFlag}, {KEY_RIGHTCTRL, kControlFlag},
    {KEY_LEFTSHIFT, kShiftFlag},   {KEY_RIGHTSHIFT, kShiftFlag}, {KEY_LEFTALT, kOptionFlag},
    {KEY_RIGHTALT, kOptionFlag},   {KEY_LEFTMETA, kCommandFlag}, {KEY_RIGHTMETA, kCommandFlag},
    {KEY_CAPSLOCK, kCapsLockFlag},
};

struct Keyboard {
  unsigned heldModifiers = 0;  // bit i: kModifiers[i] is held
  int keyDowns = 0;            // presses and repeats in the frame so far
  bool resyncing = false;      // between SYN_DROPPED and the next SYN_REPORT
};

std::map<int, Keyboard> keyboards;
std::uint64_t lastModifiers = 0;  // the union after the previous frame
FlagsHandler flagsSink = nullptr;
KeyDownHandler keyDownSink = nullptr;

int modifierIndex(unsigned code) {
  for (int i = 0; i < static_cast<int>(std::size(kModifiers)); ++i)
    if (kModifiers[i].code == code) return i;
  return -1;
}

std::uint64_t heldUnion() {
  std::uint64_t modifiers = 0;
  for (const auto& [device, keyboard] : keyboards)
    for (size_t i = 0; i < std::size(kModifiers); ++i)
      if (keyboard.heldModifiers & (1u << i)) modifiers |= kModifiers[i].flag;
  return modifiers;
}

void reportModifiers() {
  std::uint64_t modifiers = heldUnion();
  if (modifiers == lastModifiers) return;
  lastModifiers = modifiers;
  if (flagsSink) flagsSink(modifiers);
}

void keyRecord(Keyboard& keyboard, const input_event& record) {
  int index = modifierIndex(record.code);
  if (index >= 0) {
    // Value 2, a repeat, changes no bit: the key is held already.
    if (record.value == 0) keyboard.heldModifiers &= ~(1u << index);
    if (record.value == 1) keyboard.heldModifiers |= 1u << index;
    return;
  }
  bool pressed = record.value == 1 || record.value == 2;
  if (pressed && !keyboard.resyncing && countsAsKeyDown(record.code)) ++keyboard.keyDowns;
}

}  // namespace

void setFlagsSink(FlagsHandler handler) {
  flagsSink = handler;
}
void setKeyDownSink(KeyDownHandler handler) {
  keyDownSink = handler;
}

std::uint64_t modifierFlag(unsigned code) {
  int index = modifierIndex(code);
  return index < 0 ? 0 : kModifiers[index].flag;
}

bool countsAsKeyDown(unsigned code) {
  if (code == KEY_RESERVED || code > KEY_MAX || modifierFlag(code) != 0) return false;
  // Buttons lie in three blocks among the key codes; KEY_OK is a key again, hence the strict
  // bound.
  bool button = (code >= BTN_MISC && code < KEY_OK) ||
                (code >= BTN_DPAD_UP && code <= BTN_DPAD_RIGHT) ||
                (code >= BTN_TRIGGER_HAPPY && code <= BTN_TRIGGER_HAPPY40);
  return !button;
}

void feedRecord(int device, const input_event& record) {
  Keyboard& keyboard = keyboards[device];
  if (record.type == EV_KEY) {
    keyRecord(keyboard, record);
    return;
  }
  if (record.type != EV_SYN) return;
  if (record.code == SYN_DROPPED) {
    // The held bits stay, since the resync records that follow give only the differences.
    keyboard.keyDowns = 0;
    keyboard.resyncing = true;
    return;
  }
  if (record.code != SYN_REPORT) return;
  int keyDowns = keyboard.keyDowns;
  keyboard.keyDowns = 0;
  keyboard.resyncing = false;
  // The sinks print and may not touch `keyboard` afterwards: nothing below uses it.
  reportModifiers();
  for (int i = 0; i < keyDowns; ++i)
    if (keyDownSink) keyDownSink();
}

void holdAtOpen(int device, unsigned code) {
  int index = modifierIndex(code);
  if (index < 0) return;
  keyboards[device].heldModifiers |= 1u << index;
  // Joining the known union here keeps the next SYN_REPORT silent: with KEY_FN held at open, both
  // sides are 0x800000.
  lastModifiers |= kModifiers[index].flag;
}

void dropKeyboard(int device) {
  if (keyboards.erase(device) == 0) return;
  reportModifiers();
}

}  // namespace globe
