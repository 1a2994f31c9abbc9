// The key-state machine: turns modifier changes and key presses into the key lines
// "fn-down", "fn-up", "cmd-down", "cmd-up" and "chord". Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

namespace globe {

// Modifier bits as the platform reports them.
inline constexpr std::uint64_t kFunctionFlag = 0x800000;
inline constexpr std::uint64_t kControlFlag = 0x40000;
inline constexpr std::uint64_t kCommandFlag = 0x100000;
inline constexpr std::uint64_t kOptionFlag = 0x80000;
inline constexpr std::uint64_t kShiftFlag = 0x20000;
inline constexpr std::uint64_t kCapsLockFlag = 0x10000;
// Command | Option | Shift: held with the function key, they make its press silent.
inline constexpr std::uint64_t kForeignFlags = kCommandFlag | kOptionFlag | kShiftFlag;

// The function key is held, as far as the last flags change told.
extern bool fnDown;
// Chord mode: the function key and Control are held and "cmd-down" was printed. Only ever
// true while fnDown is true.
extern bool commandDown;
// "chord" was already printed during the current function-key press.
extern bool chordSent;
// The modifiers that make a function-key press silent and keep chord mode from starting.
extern std::uint64_t foreign;

// Writes `line` and a line feed to standard output and flushes it. Write failures are ignored.
void say(std::string_view line);

// One step for one flags-changed event; `modifiers` is that event's complete modifier set.
// Prints at most one key line.
void flagsChanged(std::uint64_t modifiers);

// One call per key-down event of any key (repeats included): prints "chord" once per
// function-key press. The key itself does not matter.
void keyDown();

}  // namespace globe
