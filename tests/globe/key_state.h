// Short names of the modifier bits and a reset of the key-state machine, for the tables of the
// key tests.
#pragma once

#include <cstdint>

#include "globe/keys.h"

namespace globetest {

inline constexpr std::uint64_t Fn = globe::kFunctionFlag;
inline constexpr std::uint64_t Ctrl = globe::kControlFlag;
inline constexpr std::uint64_t Shift = globe::kShiftFlag;
inline constexpr std::uint64_t Opt = globe::kOptionFlag;
inline constexpr std::uint64_t Cmd = globe::kCommandFlag;
inline constexpr std::uint64_t Caps = globe::kCapsLockFlag;

// Puts the key-state machine in the given state, with the foreign modifiers of the start-up.
inline void resetKeyState(bool fn = false, bool command = false, bool chord = false) {
  globe::fnDown = fn;
  globe::commandDown = command;
  globe::chordSent = chord;
  globe::foreign = globe::kForeignFlags;
}

}  // namespace globetest
