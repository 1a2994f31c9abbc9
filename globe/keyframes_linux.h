// Turns the evdev records of the keyboards into flags-changed and key-down events: the
// modifier set is the union of the modifier keys held on all keyboards, looked at once per
// complete frame (SYN_REPORT). Main thread only; testable without devices.
#pragma once

#include <linux/input.h>

#include <cstdint>

#include "globe/platform.h"

namespace globe {

// Where the events go; either may be null (its events are then dropped).
void setFlagsSink(FlagsHandler handler);
void setKeyDownSink(KeyDownHandler handler);

// Feeds one record read from the keyboard `device` (a number naming it, its own while it is known).
// At SYN_REPORT: one flags-changed event when the union of held modifiers differs from the
// one after the previous frame, then one key-down per key press or repeat of that frame.
// SYN_DROPPED discards the frame so far; the records up to the next SYN_REPORT are the
// resynchronised key state (as libevdev delivers it) and change the held keys only.
void feedRecord(int device, const input_event& record);

// Records that `device` already held the modifier key `code` when it was opened. Like a key
// held when the watcher started, it is no change: the set it joins is taken as known, and only
// a later change of the set is reported. Other codes are ignored.
void holdAtOpen(int device, unsigned code);

// Forgets `device` (unplugged or closed): the keys it held count as released, which gives a
// flags-changed event at once when that changes the union.
void dropKeyboard(int device);

// The modifier bit of an evdev key code, or 0 when the key is not a modifier.
std::uint64_t modifierFlag(unsigned code);

// True for the key codes whose presses are key-down events: keys that are neither modifiers
// nor mouse, joystick or gamepad buttons.
bool countsAsKeyDown(unsigned code);

}  // namespace globe
