#include "globe/keys.h"

#include <cstdio>

namespace globe {

bool fnDown = false;
bool commandDown = false;
bool chordSent = false;
std::uint64_t foreign = kForeignFlags;

void say(std::string_view line) {
  // A closed or full standard output loses the line; the state change that printed it stands.
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void flagsChanged(std::uint64_t modifiers) {
  bool control = (modifiers & kControlFlag) != 0;
  bool foreignHeld = (modifiers & foreign) != 0;
  if ((modifiers & kFunctionFlag) == 0) {
    if (!fnDown) return;
    fnDown = false;
    if (commandDown) {
      commandDown = false;
      say("cmd-up");
    } else {
      say("fn-up");
    }
    return;
  }
  if (!fnDown) {
    // A press begins here even when a foreign modifier keeps it silent.
    fnDown = true;
    chordSent = false;
    if (foreignHeld) return;
    if (control) {
      commandDown = true;
      say("cmd-down");
    } else {
      say("fn-down");
    }
    return;
  }
  if (commandDown) {
    // Once on, chord mode ignores the foreign modifiers and ends only with Control or fn.
    if (!control) {
      commandDown = false;
      say("cmd-up");
    }
    return;
  }
  if (control && !foreignHeld) {
    commandDown = true;
    say("cmd-down");
  }
}

void keyDown() {
  if (!fnDown || chordSent) return;
  chordSent = true;
  say("chord");
}

}  // namespace globe
