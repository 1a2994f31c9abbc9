#include "globe/fn_filter.h"

#include <algorithm>
#include <iterator>

#include "globe/keys.h"

namespace globe {
namespace {

// Virtual key codes (kVK_*) of the keys that set the function flag of their own.
constexpr std::uint16_t kFlagKeys[] = {
    123, 124, 125, 126,                 // arrows: left, right, down, up
    115, 119, 116, 121, 117, 114,       // Home, End, Page Up, Page Down, Forward Delete, Help
    122, 120, 99,  118, 96,  97,  98,   // F1 to F7
    100, 101, 109, 103, 111, 105, 107,  // F8 to F14
    113, 106, 64,  79,  80,  90,        // F15 to F20
};
// flagKeysHeld is indexed by key code.
static_assert(std::all_of(std::begin(kFlagKeys), std::end(kFlagKeys),
                          [](std::uint16_t key) { return key < 128; }));

}  // namespace

bool fnKeyHeld = false;
std::bitset<128> flagKeysHeld;

std::uint64_t filterFunctionFlag(std::uint16_t keyCode, std::uint64_t modifiers) {
  bool flagged = (modifiers & kFunctionFlag) != 0;
  if (!flagged) {
    // Without the flag in the system's state no fn key and no key that sets the flag is held,
    // whichever key this event is of (a release that was never delivered ends here too).
    fnKeyHeld = false;
    flagKeysHeld.reset();
  } else if (keyCode == kFunctionKeyCode) {
    // A change of an fn key that keeps the flag: a press when fn was up; when fn was held, a
    // release only if a key that sets the flag may be what keeps it.
    fnKeyHeld = !fnKeyHeld || flagKeysHeld.none();
  }
  return fnKeyHeld ? modifiers : modifiers & ~kFunctionFlag;
}

bool filterKeyDown(std::uint16_t keyCode) {
  if (setsFunctionFlag(keyCode)) flagKeysHeld.set(keyCode);
  return keyCode != kGlobeKeyCode;
}

void filterKeyUp(std::uint16_t keyCode) {
  if (setsFunctionFlag(keyCode)) flagKeysHeld.reset(keyCode);
}

bool setsFunctionFlag(std::uint16_t keyCode) {
  return std::find(std::begin(kFlagKeys), std::end(kFlagKeys), keyCode) != std::end(kFlagKeys);
}

}  // namespace globe
