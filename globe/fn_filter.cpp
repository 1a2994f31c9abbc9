#include "globe/fn_filter.h"

#include "globe/keys.h"

namespace globe {

bool fnKeyHeld = false;

std::uint64_t filterFunctionFlag(std::uint16_t keyCode, std::uint64_t modifiers) {
  if (keyCode == kFunctionKeyCode) {
    // An event of the fn key is a change of the fn key. Without the flag it is surely up. With
    // the flag it went down, unless it was held: then it went up while another key that sets
    // the flag (an arrow of fn + arrow) is still down.
    bool flagged = (modifiers & kFunctionFlag) != 0;
    fnKeyHeld = flagged && !fnKeyHeld;
  }
  return fnKeyHeld ? modifiers | kFunctionFlag : modifiers & ~kFunctionFlag;
}

}  // namespace globe
