// The function flag of macOS flags-changed events, made to follow the fn (globe) key alone, and
// the key-downs that count as keys struck. Main thread only.
//
// macOS sets the function flag (0x800000) for the arrow keys, Home, End, Page Up, Page Down,
// Forward Delete, Help and the F keys too, and while one of them is held the flag shows in the
// modifier set of every flags-changed event. Read as it comes, Shift held, an arrow pressed and
// Shift released before the arrow would report a press of fn that never happened. The filter
// keeps its own "fn held" bit, set only by flags-changed events of the fn key itself, and clears
// the flag of the events while that bit is clear. An event without the flag, of any key, says
// that nothing is held that sets it, fn included (so a release that was never delivered ends
// at the next change of any modifier).
//
// The system's modifier state is one for all keyboards. While fn is held, an event of the fn key
// that keeps the flag is a press or release on a second keyboard, a press after a release that
// was never delivered (fn stays held in all three), or a release while one of the keys above
// holds the flag. The filter takes it for a release only when such a key is held: it follows
// their key-downs and key-ups, since one pressed and released long before (navigating text with
// the arrows) would otherwise make the next such event a release. A key-up that never came is
// forgotten at the next event without the flag.
#pragma once

#include <bitset>
#include <cstdint>

namespace globe {

// The virtual key code of the fn (globe) key (kVK_Function).
inline constexpr std::uint16_t kFunctionKeyCode = 63;
// The key code of the key-downs that the globe key of recent Apple keyboards delivers beside its
// flags-changed events; other keyboards' globe keys (HID usage 0x029D) may deliver only these.
inline constexpr std::uint16_t kGlobeKeyCode = 179;

// The fn key is held, as far as the flags-changed events told. False at start: a key held when
// the watcher starts counts from its next event.
extern bool fnKeyHeld;
// The keys that set the function flag of their own (an arrow, an F key, ...) that went down and
// have not come up since a flags-changed event last came without the flag, by key code.
extern std::bitset<128> flagKeysHeld;

// One flags-changed event: `keyCode` is the key that changed, `modifiers` the event's complete
// modifier set. Returns the modifier set for flagsChanged: `modifiers`, with the function flag
// cleared unless the fn key is held.
std::uint64_t filterFunctionFlag(std::uint16_t keyCode, std::uint64_t modifiers);

// One key-down event of the key `keyCode` (repeats included). True when it counts as a key
// struck (the key-down handler is to run); false for the globe key's own key code.
bool filterKeyDown(std::uint16_t keyCode);

// One key-up event of the key `keyCode`.
void filterKeyUp(std::uint16_t keyCode);

// True for the keys that set the function flag of their own: arrows, Home, End, Page Up and
// Down, Forward Delete, Help and F1 to F20.
bool setsFunctionFlag(std::uint16_t keyCode);

}  // namespace globe
