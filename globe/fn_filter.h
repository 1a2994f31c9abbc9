// The function flag of macOS flags-changed events, made to follow the fn (globe) key alone.
// Main thread only.
//
// macOS sets the function flag (0x800000) for the arrow keys, Home, End, Page Up, Page Down,
// Forward Delete, Help and the F keys too, and while one of them is held the flag shows in the
// modifier set of every flags-changed event. Read as it comes, Shift held, an arrow pressed and
// Shift released before the arrow would report a press of fn that never happened. The filter
// keeps its own "fn held" bit, changed only by flags-changed events of the fn key itself, and
// puts that bit in place of the flag.
#pragma once

#include <cstdint>

namespace globe {

// The virtual key code of the fn (globe) key (kVK_Function).
inline constexpr std::uint16_t kFunctionKeyCode = 63;

// The fn key is held, as far as its own flags-changed events told. False at start: a key held
// when the watcher starts counts from its next event.
extern bool fnKeyHeld;

// One flags-changed event: `keyCode` is the key that changed, `modifiers` the event's complete
// modifier set. Returns the modifier set for flagsChanged: `modifiers` with the function flag
// set exactly when the fn key is held.
std::uint64_t filterFunctionFlag(std::uint16_t keyCode, std::uint64_t modifiers);

}  // namespace globe
